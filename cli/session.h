// SPDX-License-Identifier: MIT
#pragma once
// The run of the commands that read and write the module's values (ports, get, set, restart,
// reset, watch, listen): opens the port, runs the command on the event loop, and ends the
// loop with the exit code.

#include "cli/run.h"
#include "client/engine.h"
#include "client/moduleclient.h"
#include "client/watchlog.h"

#include <memory>

namespace kt26::cli {

class Session final : public Run {
    Q_OBJECT

public:
    explicit Session(Options options, QObject* parent = nullptr);
    ~Session() override;

    void start() override;

private:
    void runCommand();
    void runCommandNow();
    void runGet();
    void runSet(std::size_t next, std::vector<client::ValueResult> done);
    void runRestart();
    void runReset();
    void resetTry();
    void runWatch();
    void watchOnce();
    void endWatch(ExitCode code);
    void runListen();
    void finish(ExitCode code) override;
    void failLine(const client::ValueResult& v);
    client::ModuleClient& module() { return connection().module(); }

    std::unique_ptr<PendingCall> next_;
    int seen_ = 0;
    std::int64_t watchStartUs_ = 0; // readings fall at multiples of the interval from here
    client::WatchStats watchStats_; // for --summary
    std::int64_t deadlineUs_ = 0;
};

} // namespace kt26::cli
