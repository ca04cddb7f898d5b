// SPDX-License-Identifier: MIT
#include "cli/commissionjob.h"

#include "cli/session.h"
#include "client/portchoice.h"
#include "client/serialtransport.h"

#include <QCoreApplication>

namespace kt26::cli {

CommissionJob::CommissionJob(CommissionOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), console_(clock_) {}

CommissionJob::~CommissionJob() = default;

CommissionJob::Port CommissionJob::portOf(const QString& name) {
    PortTable table;
    const client::PortChoice choice = client::ChoosePort(name, table);
    if (!choice.error.isEmpty()) {
        return {choice.label, {}, choice.error};
    }
    if (choice.address) {
        // A connection reopened at each line setting, as these commands need, is a serial
        // port's; over the network they would reconnect for every try.
        const QString what =
            choice.label == choice.address->text()
                ? choice.label
                : QStringLiteral("%1 (%2)").arg(choice.label, choice.address->text());
        return {choice.label,
                {},
                QStringLiteral("%1 is a network port: find, profile and record work on serial "
                               "ports")
                    .arg(what)};
    }
    const QString device = choice.device;
    const QString label = choice.label == choice.device ? QString() : choice.label;
    return {choice.label,
            [device, label](const commission::SerialSettings& line) {
                return std::unique_ptr<client::Transport>(
                    std::make_unique<client::SerialTransport>(device, line, label));
            },
            {}};
}

bool CommissionJob::openConnection() {
    const StoredKeys stored = ReadStoredKeys();
    if (!stored.error.isEmpty()) {
        console_.note(QStringLiteral("kt26ctl: ") + stored.error);
        finish(ExitCode::Usage);
        return false;
    }
    Port port = portOf(options_.port);
    if (!port.error.isEmpty()) {
        console_.note(QStringLiteral("kt26ctl: ") + port.error);
        finish(ExitCode::Usage);
        return false;
    }
    connection_ = std::make_unique<commission::Connection>(port.label, std::move(port.factory),
                                                           clock_, stored.keys);
    if (options_.verbose) {
        connection_->onEngine = [this](client::Engine& e) { console_.traceEngine(e); };
    }
    return true;
}

void CommissionJob::interrupt() {
    console_.endProgress();
    console_.note(QStringLiteral("kt26ctl: interrupted"));
    finish(ExitCode::Interrupted);
}

void CommissionJob::finish(ExitCode code) {
    console_.endProgress();
    QCoreApplication::exit(static_cast<int>(code));
}

QString IoText(const client::ValueResult& v) {
    QString text = QString::fromUtf8(client::FailureName(v.io.failure).data());
    if (v.io.failure == client::Failure::Exception) {
        text += QStringLiteral(" %1").arg(v.io.exceptionCode, 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace kt26::cli
