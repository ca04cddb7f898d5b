// SPDX-License-Identifier: MIT
#pragma once
// One run of kt26ctl: opens the port, runs the command on the event loop, and ends the
// loop with the exit code.

#include "cli/options.h"
#include "client/clock.h"
#include "client/engine.h"
#include "client/moduleclient.h"
#include "client/networktransport.h"
#include "client/serialtransport.h"
#include "client/watchlog.h"

#include <QObject>
#include <QTextStream>
#include <functional>
#include <memory>

namespace kt26::cli {

class Session : public QObject {
    Q_OBJECT

public:
    explicit Session(Options options, QObject* parent = nullptr);
    ~Session() override;

    // Runs the command; the event loop ends with its exit code.
    void start();

    // What a run printed, for running several side by side: instead of ending the event
    // loop, the run hands over its exit code and its output.
    using Done = std::function<void(ExitCode, const QString& out, const QString& err)>;
    void capture(Done done);

private:
    ExitCode prepare();
    void whenOpen();
    void runCommand();
    void runGet();
    void runSet(std::size_t next, std::vector<client::ValueResult> done);
    void runRestart();
    void runReset();
    void resetTry();
    void runWatch();
    void watchOnce();
    void endWatch(ExitCode code);
    void runListen();
    void finish(ExitCode code);
    void failLine(const client::ValueResult& v);
    void trace(char direction, const QByteArray& bytes);
    void progress(const QString& line);
    void out(const QString& text);

    Options options_;
    client::RealClock clock_;
    std::unique_ptr<client::Transport> transport_;
    std::unique_ptr<client::Engine> engine_;
    std::unique_ptr<client::ModuleClient> module_;
    std::unique_ptr<client::PendingCall> next_;
    QTextStream stdout_;
    QTextStream stderr_;
    bool progressShown_ = false;
    bool stderrIsTerminal_ = false;
    int seen_ = 0;
    std::int64_t startUs_ = 0;      // for the trace's milliseconds
    std::int64_t watchStartUs_ = 0; // readings fall at multiples of the interval from here
    client::WatchStats watchStats_; // for --summary
    std::int64_t deadlineUs_ = 0;
    ModuleKeys keys_;
    Done done_;
    QString capturedOut_;
    QString capturedErr_;
};

// The module's keys from the settings store ("Module" RestartKey and ResetKey), or the line
// that says which one is wrong.
struct StoredKeys {
    ModuleKeys keys;
    QString error;
};
StoredKeys ReadStoredKeys();

} // namespace kt26::cli
