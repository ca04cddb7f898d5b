// SPDX-License-Identifier: MIT
#include "cli/commissionjob.h"

#include "cli/portadvice.h"
#include "cli/session.h"
#include "client/maketransport.h"
#include "client/portchoice.h"

#include <QCoreApplication>

namespace kt26::cli {

// Takes a commissioning command from a port name to a connection and ends its run.
// openConnection() reads the stored keys, has portOf() turn the name into a transport factory and
// builds the connection; then it either goes on with the caller's continuation or prints the
// reason and calls finish(). finish() gives the event loop its exit code. connection() may be used
// only once openConnection() has built it.
CommissionJob::CommissionJob(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), console_(clock_) {}

CommissionJob::~CommissionJob() = default;

CommissionJob::Port CommissionJob::portOf(const QString& name) {
    PortTable table;
    const client::PortChoice choice = client::ChoosePort(name, table);
    if (!choice.error.isEmpty()) {
        return {choice.label, {}, choice.error, false, {}, PortChoiceExit(name, table)};
    }
    // The factory holds its own copy of the choice, so it outlives this call, and it takes the
    // line settings anew each time it is called.
    Port port{choice.label,
              [choice](const LineSettings& line) { return client::MakeTransport(choice, line); },
              {},
              choice.address.has_value(),
              {}};
    if (choice.address && choice.address->kind != NetworkAddress::Kind::Rfc2217) {
        const NetworkAddress& address = *choice.address;
        // A label that is already the address is shown once; another name is shown with the
        // address in brackets.
        port.serverLine = choice.label == address.text()
                              ? address.text()
                              : QStringLiteral("%1 (%2)").arg(choice.label, address.text());
    }
    return port;
}

void CommissionJob::openConnection(std::function<void()> then) {
    const StoredKeys stored = ReadStoredKeys();
    if (!stored.error.isEmpty()) {
        console_.note(QStringLiteral("kt26ctl: ") + stored.error);
        finish(ExitCode::Usage);
        return;
    }
    Port port = portOf(options_.port);
    if (!port.error.isEmpty()) {
        console_.note(QStringLiteral("kt26ctl: ") + port.error);
        finish(port.exit);
        return;
    }
    connection_ = std::make_unique<commission::Connection>(port.label, std::move(port.factory),
                                                           clock_, stored.keys);
    if (!port.serverLine.isEmpty()) {
        connection_->setFixedLine(
            QStringLiteral("the line settings of %1 are the server's").arg(port.serverLine));
    }
    if (options_.verbose) {
        connection_->onEngine = [this](client::Engine& e) { console_.traceEngine(e); };
    }
    // A port that is not a network port is not opened here, and the continuation runs before
    // openConnection() returns.
    if (!port.network) {
        then();
        return;
    }
    // Connected before the command begins, so that a server out of reach is said as such.
    client::Transport* transport =
        connection_->open(options_.at()) ? connection_->transport() : nullptr;
    if (transport == nullptr || transport->isOpen()) {
        then(); // the command says why it cannot open
        return;
    }
    connect(transport, &client::Transport::opened, this, [this, transport, then] {
        // Both handlers are dropped first, so a later signal of this transport cannot run the
        // continuation again or end the run as a failed opening.
        disconnect(transport, nullptr, this, nullptr);
        then();
    });
    connect(transport, &client::Transport::failed, this, [this, transport](const PortError& e) {
        disconnect(transport, nullptr, this, nullptr);
        console_.note(QStringLiteral("kt26ctl: ") +
                      OpenFailureLine(connection_->label(), options_.line.rate, e));
        finish(ExitCode::PortNotOpened);
    });
}

void CommissionJob::interrupt() {
    console_.endProgress();
    console_.note(QStringLiteral("kt26ctl: interrupted"));
    finish(ExitCode::Interrupted);
}

void CommissionJob::finish(ExitCode code) {
    console_.endProgress();
    // exit() returns to its caller and only stops the event loop, so code that calls finish() must
    // return by itself; before the loop runs, the call has no effect.
    QCoreApplication::exit(static_cast<int>(code));
}

QString IoText(const client::ValueResult& v) {
    QString text = QString::fromUtf8(client::FailureName(v.io.failure).data());
    if (v.io.failure == client::Failure::Exception) {
        // Two hex digits, padded with a zero: code 2 adds " 02", code 11 adds " 0b".
        text += QStringLiteral(" %1").arg(v.io.exceptionCode, 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace kt26::cli
