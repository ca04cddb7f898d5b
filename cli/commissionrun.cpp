// SPDX-License-Identifier: MIT
#include "cli/commissionrun.h"

#include "cli/commissionoptions.h"
#include "cli/findcommand.h"
#include "cli/profilecommand.h"
#include "cli/recordcommand.h"
#include "commission/certificate.h"
#include "toolkit/endsignals.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace kt26::cli {

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList out;
    for (int i = 0; i < argc; ++i) {
        out << QString::fromLocal8Bit(argv[i]);
    }
    return out;
}

std::unique_ptr<CommissionJob> jobFor(const CommissionOptions& o) {
    switch (o.command) {
    case CommissionCommand::Find:
        return std::make_unique<FindCommand>(o);
    case CommissionCommand::Record:
        return std::make_unique<RecordCommand>(o);
    default:
        return std::make_unique<ProfileCommand>(o);
    }
}

} // namespace

bool IsCommissionRun(int argc, char** argv) {
    return IsCommissionCommand(argumentsOf(argc, argv));
}

int RunCommission(int argc, char** argv) {
    // Qt GUI, for the certificate's layout, only where a certificate is written.
    const std::unique_ptr<QCoreApplication> app =
        WantsCertificate(argumentsOf(argc, argv)) ? commission::CertificateApplication(argc, argv)
                                                  : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kt26ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KT26_VERSION));
    const CommissionParsed parsed = ParseCommissionLine(QCoreApplication::arguments());
    if (!parsed.options) {
        const QByteArray text = parsed.message.toUtf8();
        if (parsed.exit == ExitCode::Ok) {
            std::fputs(text.constData(), stdout);
        } else {
            std::fprintf(stderr, "kt26ctl: %s\n", text.constData());
        }
        return static_cast<int>(parsed.exit);
    }
    const std::unique_ptr<CommissionJob> job = jobFor(*parsed.options);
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
