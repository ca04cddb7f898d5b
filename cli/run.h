// SPDX-License-Identifier: MIT
#pragma once
// One run of kt26ctl, whatever the command: its options, real time, the console, the port as
// a connection that reopens at any setting, the module's keys, and the end of the run with
// its exit code. Each command is a Run of its own (Session for the values, FindCommand,
// ProfileCommand, RecordCommand).

#include "cli/console.h"
#include "cli/options.h"
#include "commission/connection.h"
#include "toolkit/clock.h"

#include <QObject>
#include <functional>
#include <memory>

namespace kt26::cli {

class Run : public QObject {
    Q_OBJECT

public:
    explicit Run(Options options, QObject* parent = nullptr);
    ~Run() override;
    // Runs the command; the event loop ends with its exit code.
    virtual void start() = 0;
    // SIGINT or SIGTERM: say what was done and end with ExitCode::Interrupted. A run in the
    // middle of writing a module says what it wrote.
    virtual void interrupt();

    // What a run printed, for running several side by side: instead of ending the event
    // loop, the run hands over its exit code and its output.
    using Done = std::function<void(ExitCode, const QString& out, const QString& err)>;
    void capture(Done done);

protected:
    // A transport factory for a port named as the user names it; the reason when there is no
    // such port.
    struct Port {
        QString label;
        commission::TransportFactory factory;
        QString error;
        bool network = false;
        // A network port whose line settings are the server's (tcp://, modbus-tcp://): its
        // name and address for messages; empty where the tool sets them (serial, rfc2217://).
        QString serverLine;
        ExitCode exit = ExitCode::Ok; // with `error`: the port is not there, or not a port
    };
    // `adapter`'s echo suppression and RS-485 mode go with every line the port is opened at.
    Port portOf(const QString& name, const AdapterSettings& adapter);
    // The connection to options().port, with the stored keys where `keys` (a bad one ends the
    // run), a network port connected; then `then`, or the end of the run after saying why not.
    void openConnection(std::function<void()> then, bool keys = true);
    // A serial port opened at the options' settings, or the end of the run after saying why
    // not; a network port is open already.
    [[nodiscard]] bool openAtOptions();
    virtual void finish(ExitCode code);

    const Options& options() const { return options_; }
    Console& console() { return console_; }
    Clock& clock() { return clock_; }
    commission::Connection& connection() { return *connection_; }

private:
    Options options_;
    RealClock clock_;
    Console console_;
    std::unique_ptr<commission::Connection> connection_;
    Done done_;
    QString capturedOut_;
    QString capturedErr_;
};

// "no reply", "exception 02 (illegal data address)".
QString IoText(const client::ValueResult& v);

// The module's keys from the settings store ("Module" RestartKey and ResetKey), or the line
// that says which one is wrong.
struct StoredKeys {
    ModuleKeys keys;
    QString error;
};
StoredKeys ReadStoredKeys();

} // namespace kt26::cli
