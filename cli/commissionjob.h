// SPDX-License-Identifier: MIT
#pragma once
// What every commissioning command shares: the options, real time, the console, the port
// as a connection that reopens at any setting, the module's keys, and the end of the run.

#include "cli/console.h"
#include "cli/options.h"
#include "client/clock.h"
#include "commission/connection.h"

#include <QObject>
#include <functional>
#include <memory>

namespace kt26::cli {

class CommissionJob : public QObject {
    Q_OBJECT

public:
    explicit CommissionJob(Options options, QObject* parent = nullptr);
    ~CommissionJob() override;
    // Runs the command; the event loop ends with its exit code.
    virtual void start() = 0;
    // SIGINT or SIGTERM: say what was done and end with ExitCode::Interrupted. A job in
    // the middle of writing a module says what it wrote.
    virtual void interrupt();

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
    static Port portOf(const QString& name);
    // The connection to options().port with the stored keys, a network port connected; then
    // `then`, or the end of the run after saying why not.
    void openConnection(std::function<void()> then);
    void finish(ExitCode code);

    const Options& options() const { return options_; }
    Console& console() { return console_; }
    client::Clock& clock() { return clock_; }
    commission::Connection& connection() { return *connection_; }

private:
    Options options_;
    client::RealClock clock_;
    Console console_;
    std::unique_ptr<commission::Connection> connection_;
};

// "no reply", "exception 02 (illegal data address)".
QString IoText(const client::ValueResult& v);

} // namespace kt26::cli
