// SPDX-License-Identifier: MIT
#include "cli/run.h"

#include "cli/portadvice.h"
#include "client/maketransport.h"
#include "client/portchoice.h"
#include "protocol/modulekey.h"
#include "toolkit/settings.h"

#include <QCoreApplication>
#include <QSettings>

namespace kt26::cli {

namespace {

// Carries a command from its options to its exit code: it finds the port, builds the connection,
// opens it where that must come first, and ends the run. openConnection() goes on to the command's
// own code at once for a serial port, or once the transport reports that it is open for a network
// port. finish() is the common end; it either leaves the event loop or, after capture(), hands
// code and output to a callback.
constexpr char kModuleKeyForm[] = "decimal 0 to 65535, or 0x and 1 to 4 hex digits";

} // namespace

// console_ is built from clock_, so clock_ must stay declared before it in the class.
Run::Run(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), console_(clock_) {}

Run::~Run() = default;

void Run::capture(Done done) {
    // Has to come before the run ends: finish() looks at done_ to choose between the callback and
    // leaving the event loop.
    done_ = std::move(done);
    console_.capture(&capturedOut_, &capturedErr_);
}

Run::Port Run::portOf(const QString& name, const AdapterSettings& adapter) {
    PortTable table;
    const client::PortChoice choice = client::ChoosePort(name, table);
    // The factory is left empty here, so callers must look at `error` before using it.
    if (!choice.error.isEmpty()) {
        return {choice.label, {}, choice.error, false, {}, PortChoiceExit(name, table)};
    }
    // The factory outlives this call, so it holds its own copies of the choice and the adapter. It
    // also uses clock_ through `this` and must not outlive the run.
    Port port{choice.label,
              // Every line a search or a follow tries has the adapter's echo and direction line.
              [this, choice, adapter](const LineSettings& line) {
                  return client::MakeTransport(choice, line, clock_, adapter);
              },
              {},
              choice.address.has_value(),
              {}};
    // With RFC 2217 the client sets the line over the network, so such a port keeps serverLine
    // empty.
    if (choice.address && choice.address->kind != NetworkAddress::Kind::Rfc2217) {
        const NetworkAddress& address = *choice.address;
        // A port named by its address would otherwise be shown as the same text twice.
        port.serverLine = choice.label == address.text()
                              ? address.text()
                              : QStringLiteral("%1 (%2)").arg(choice.label, address.text());
    }
    return port;
}

void Run::openConnection(std::function<void()> then, bool keys) {
    // When no keys are wanted the settings are not read at all, so a bad key cannot stop a command
    // that sends none.
    const StoredKeys stored = keys ? ReadStoredKeys() : StoredKeys{};
    if (!stored.error.isEmpty()) {
        console_.note(QStringLiteral("kt26ctl: ") + stored.error);
        finish(ExitCode::Usage);
        return;
    }
    Port port = portOf(options_.port, options_.adapter);
    if (!port.error.isEmpty()) {
        console_.note(QStringLiteral("kt26ctl: ") + port.error);
        finish(port.exit);
        return;
    }
    if (port.network && !options_.adapter.plain()) {
        console_.note(QStringLiteral("kt26ctl: %1 is a network port: its server drives its own "
                                     "line, so --echo and --rs485 are for a serial port only")
                          .arg(port.label));
        finish(ExitCode::Usage);
        return;
    }
    connection_ = std::make_unique<commission::Connection>(port.label, std::move(port.factory),
                                                           clock_, stored.keys);
    // Milliseconds to microseconds: 5 becomes 5000.
    connection_->setAllowanceUs(options_.allowanceMs * 1000);
    if (options_.retries) {
        connection_->setRetries(*options_.retries, *options_.retries);
    }
    if (!port.serverLine.isEmpty()) {
        connection_->setFixedLine(
            QStringLiteral("the line settings of %1 are the server's").arg(port.serverLine));
    }
    if (options_.verbose) {
        connection_->onEngine = [this](client::Engine& e) { console_.traceEngine(e); };
    }
    // A serial port is not opened yet at this point; the command does that itself and reports its
    // own failure.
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
        // Both handlers first drop this run's connections to the transport. A failure after
        // connecting is then not reported as a failure to connect, and the command can attach its
        // own handler.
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

bool Run::openAtOptions() {
    if (connection_->isOpen() || connection_->open(options_.at())) {
        return true;
    }
    console_.note(QStringLiteral("kt26ctl: ") +
                  OpenFailureLine(connection_->label(), options_.line.rate, connection_->error()));
    finish(ExitCode::PortNotOpened);
    return false;
}

void Run::interrupt() {
    console_.endProgress();
    console_.note(QStringLiteral("kt26ctl: interrupted"));
    finish(ExitCode::Interrupted);
}

void Run::finish(ExitCode code) {
    console_.endProgress();
    // Holds the code by value, since it may run after finish() has returned.
    const auto end = [this, code] {
        if (done_) {
            console_.flush();
            done_(code, capturedOut_, capturedErr_);
            return;
        }
        QCoreApplication::exit(static_cast<int>(code));
    };
    // An interrupted run ends without this wait.
    if (connection_ && connection_->isOpen() && code != ExitCode::Interrupted) {
        // An answer still owed would be the next run's first "reply".
        connection_->engine().whenNothingOwed(end);
        return;
    }
    end();
}

QString IoText(const client::ValueResult& v) {
    QString text = QString::fromUtf8(client::FailureName(v.io.failure).data());
    if (v.io.failure == client::Failure::Exception) {
        // Two hexadecimal digits with a leading zero: code 2 gives "02" and 11 gives "0b".
        text += QStringLiteral(" %1").arg(v.io.exceptionCode, 2, 16, QLatin1Char('0'));
    }
    return text;
}

StoredKeys ReadStoredKeys() {
    StoredKeys out;
    if (auto why = UnusableSettingsFile(QStringLiteral("kt26tool"))) {
        out.error = *why;
        return out;
    }
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kt26tool"),
                       QStringLiteral("kt26tool"));
    const auto one = [&](const char* key, std::uint16_t& into) {
        const QString path = QStringLiteral("Module/") + QLatin1String(key);
        // A key that is not stored is no error: the default in `into` stays.
        if (!settings.contains(path)) {
            return true;
        }
        const QString text = settings.value(path).toString().trimmed();
        const auto v = ParseModuleKey(text.toStdString());
        if (!v) {
            out.error = QStringLiteral("setting Module/%1 in %2 is \"%3\"; it must be %4")
                            .arg(QLatin1String(key), settings.fileName(), text,
                                 QLatin1String(kModuleKeyForm));
            return false;
        }
        into = *v;
        return true;
    };
    // The second key is tried only if the first was good, so the error names the first bad one.
    if (one("RestartKey", out.keys.restartKey)) {
        one("ResetKey", out.keys.resetKey);
    }
    return out;
}

} // namespace kt26::cli
