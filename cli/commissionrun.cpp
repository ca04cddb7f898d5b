// SPDX-License-Identifier: MIT
#include "cli/commissionrun.h"

#include "cli/findcommand.h"
#include "cli/profilecommand.h"
#include "cli/recordcommand.h"
#include "toolkit/endsignals.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

namespace kt26::cli {

namespace {

std::unique_ptr<Run> jobFor(const Options& o) {
    switch (o.command) {
    case Command::Find:
        return std::make_unique<FindCommand>(o);
    case Command::Record:
        return std::make_unique<RecordCommand>(o);
    default:
        return std::make_unique<ProfileCommand>(o);
    }
}

} // namespace

int RunCommission(const Options& options) {
    const std::unique_ptr<Run> job = jobFor(options);
    // A second signal while the first is handled ends at once, as without a handler.
    EndOnSignals([&job](int signal) {
        static bool once = false;
        if (once) {
            std::_Exit(128 + signal);
        }
        once = true;
        job->interrupt();
    });
    QTimer::singleShot(0, job.get(), [&job] { job->start(); });
    return QCoreApplication::exec();
}

} // namespace kt26::cli
