// SPDX-License-Identifier: MIT
#include "cli/session.h"

#include "cli/output.h"
#include "cli/portadvice.h"
#include "client/maketransport.h"
#include "client/portchoice.h"
#include "codec/frame.h"
#include "protocol/modulekey.h"
#include "toolkit/endsignals.h"
#include "toolkit/settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <cstdio>
#include <unistd.h>

namespace kt26::cli {

namespace {

constexpr std::uint8_t kIllegalValue = 0x03;
constexpr char kModuleKeyForm[] = "decimal 0 to 65535, or 0x and 1 to 4 hex digits";
// Between two tries of a reset the module refused: often enough to catch its 2 s window.
constexpr std::int64_t kResetPauseUs = 100'000;

ExitCode exitFor(client::Failure f) {
    using client::Failure;
    switch (f) {
    case Failure::None:
        return ExitCode::Ok;
    case Failure::Exception:
        return ExitCode::Exception;
    case Failure::EchoMismatch:
    case Failure::VerifyMismatch:
        return ExitCode::VerifyMismatch;
    default:
        return ExitCode::NoReply;
    }
}

// Worse failures first: a mismatch over an exception over no reply.
int severity(ExitCode c) {
    switch (c) {
    case ExitCode::VerifyMismatch:
        return 3;
    case ExitCode::Exception:
        return 2;
    case ExitCode::NoReply:
        return 1;
    default:
        return 0;
    }
}

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Reading on after these would only wait out a timeout per value.
bool linePointless(client::Failure f) {
    return f == client::Failure::NoReply || f == client::Failure::PortLost ||
           f == client::Failure::NotOpen || f == client::Failure::WriteFailed;
}

} // namespace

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
        if (!settings.contains(path)) {
            return true;
        }
        const QString text = settings.value(path).toString().trimmed();
        const auto v = ParseModuleKey(text.toStdString());
        if (!v) {
            out.error = QStringLiteral("setting Module/%1 in %2 is \"%3\"; it must be %4")
                            .arg(QLatin1String(key), settings.fileName(), text, qs(kModuleKeyForm));
            return false;
        }
        into = *v;
        return true;
    };
    if (one("RestartKey", out.keys.restartKey)) {
        one("ResetKey", out.keys.resetKey);
    }
    return out;
}

Session::Session(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), stdout_(stdout), stderr_(stderr) {
    stderrIsTerminal_ = ::isatty(STDERR_FILENO) != 0;
    startUs_ = clock_.nowUs();
}

Session::~Session() = default;

void Session::out(const QString& text) {
    if (progressShown_) {
        stderr_ << "\r\033[K";
        stderr_.flush();
        progressShown_ = false;
    }
    stdout_ << text;
    stdout_.flush();
}

void Session::progress(const QString& line) {
    if (!stderrIsTerminal_) {
        return;
    }
    stderr_ << "\r\033[K" << line;
    stderr_.flush();
    progressShown_ = true;
}

void Session::trace(char direction, const QByteArray& bytes) {
    const double ms = static_cast<double>(clock_.nowUs() - startUs_) / 1000.0;
    const ByteFrame f(bytes.begin(), bytes.end());
    if (progressShown_) {
        stderr_ << "\r\033[K";
        progressShown_ = false;
    }
    stderr_ << QStringLiteral("%1 ms  %2 %3\n")
                   .arg(ms, 10, 'f', 3)
                   .arg(QLatin1Char(direction))
                   .arg(QString::fromStdString(GetHEXString(f)));
    stderr_.flush();
}

void Session::capture(Done done) {
    done_ = std::move(done);
    stdout_.setString(&capturedOut_);
    stderr_.setString(&capturedErr_);
    stderrIsTerminal_ = false;
}

void Session::finish(ExitCode code) {
    if (progressShown_) {
        stderr_ << '\n';
        stderr_.flush();
        progressShown_ = false;
    }
    next_.reset();
    if (done_) {
        stdout_.flush();
        stderr_.flush();
        done_(code, capturedOut_, capturedErr_);
        return;
    }
    QCoreApplication::exit(static_cast<int>(code));
}

void Session::failLine(const client::ValueResult& v) {
    const QString what = v.entry ? qs(v.entry->name) : QStringLiteral("request");
    QString line = QStringLiteral("%1: %2").arg(what, FailureText(v));
    if (v.io.failure == client::Failure::NoReply) {
        line += QStringLiteral(" from station %1 on %2 (%3 %4)")
                    .arg(module_->station())
                    .arg(transport_->name())
                    .arg(v.io.attempts)
                    .arg(v.io.attempts == 1 ? QStringLiteral("try") : QStringLiteral("tries"));
    }
    stderr_ << "kt26ctl: " << line << '\n';
    stderr_.flush();
}

ExitCode Session::prepare() {
    const bool needsKeys =
        options_.command == Command::Restart || options_.command == Command::Reset;
    if (needsKeys) {
        const StoredKeys stored = ReadStoredKeys();
        if (!stored.error.isEmpty()) {
            stderr_ << "kt26ctl: " << stored.error << '\n';
            stderr_.flush();
            return ExitCode::Usage;
        }
        keys_ = stored.keys;
    }
    PortTable table;
    const client::PortChoice port = client::ChoosePort(options_.port, table);
    if (!port.error.isEmpty()) {
        stderr_ << "kt26ctl: " << port.error << '\n';
        stderr_.flush();
        return PortChoiceExit(options_.port, table);
    }
    transport_ = client::MakeTransport(port, options_.line);
    if (transport_->open() == client::Transport::OpenResult::Failed) {
        stderr_ << "kt26ctl: "
                << OpenFailureLine(port.label, options_.line.rate, transport_->error()) << '\n';
        stderr_.flush();
        return ExitCode::PortNotOpened;
    }
    engine_ = std::make_unique<client::Engine>(*transport_, clock_);
    engine_->setAllowanceUs(options_.allowanceMs * 1000);
    if (options_.retries) {
        engine_->setRetries(*options_.retries, *options_.retries);
    }
    if (options_.verbose) {
        connect(engine_.get(), &client::Engine::sent, this,
                [this](const QByteArray& b) { trace('>', b); });
        connect(engine_.get(), &client::Engine::replied, this,
                [this](const QByteArray& b) { trace('<', b); });
        connect(engine_.get(), &client::Engine::unsolicited, this,
                [this](const QByteArray& b) { trace('?', b); });
    }
    module_ = std::make_unique<client::ModuleClient>(*engine_, options_.station, keys_);
    return ExitCode::Ok;
}

void Session::start() {
    if (options_.command == Command::Ports) {
        PortTable table;
        const QString text = PortsText(client::ListPorts(table), options_.format);
        if (text.isEmpty()) {
            stderr_ << "kt26ctl: no serial ports found\n";
            stderr_.flush();
        }
        out(text);
        finish(ExitCode::Ok);
        return;
    }
    if (const ExitCode c = prepare(); c != ExitCode::Ok) {
        finish(c);
        return;
    }
    if (transport_->isOpen()) {
        runCommand();
    } else {
        whenOpen();
    }
}

// A network port connects in the background; the command starts once it is up, with the
// connection's time added to every reply's allowance, since each request and its reply cross
// the network once more than the time on the line.
void Session::whenOpen() {
    connect(transport_.get(), &client::Transport::opened, this, [this] {
        disconnect(transport_.get(), nullptr, this, nullptr);
        if (const auto* net = dynamic_cast<client::NetworkTransport*>(transport_.get())) {
            engine_->setAllowanceUs((options_.allowanceMs + std::max(net->connectMs(), 0)) * 1000);
        }
        runCommand();
    });
    connect(transport_.get(), &client::Transport::failed, this, [this](const PortError& e) {
        disconnect(transport_.get(), nullptr, this, nullptr);
        stderr_ << "kt26ctl: " << OpenFailureLine(transport_->name(), options_.line.rate, e)
                << '\n';
        stderr_.flush();
        finish(ExitCode::PortNotOpened);
    });
}

void Session::runCommand() {
    switch (options_.command) {
    case Command::Get:
        runGet();
        break;
    case Command::Set:
        runSet(0, {});
        break;
    case Command::Restart:
        runRestart();
        break;
    case Command::Reset:
        runReset();
        break;
    case Command::Watch:
        runWatch();
        break;
    case Command::Listen:
        runListen();
        break;
    default: // ports is done in start(); the commissioning commands are not a session's
        break;
    }
}

void Session::runGet() {
    if (options_.names.size() > 1) {
        progress(QStringLiteral("reading %1 values").arg(options_.names.size()));
    }
    module_->readMany(options_.names, [this](const std::vector<client::ValueResult>& values) {
        std::vector<client::ValueResult> shown;
        ExitCode worst = ExitCode::Ok;
        for (const client::ValueResult& v : values) {
            shown.push_back(v);
            if (!v.ok()) {
                failLine(v);
                const ExitCode c = exitFor(v.io.failure);
                worst = severity(c) > severity(worst) ? c : worst;
                if (linePointless(v.io.failure)) {
                    break;
                }
            }
        }
        out(ValuesText(shown, options_.format));
        finish(worst);
    });
}

// One after another; a failure stops the rest, which are reported as not sent.
void Session::runSet(std::size_t next, std::vector<client::ValueResult> done) {
    if (next >= options_.assignments.size()) {
        out(SetText(done, options_.assignments, options_.format));
        finish(ExitCode::Ok);
        return;
    }
    const Assignment& a = options_.assignments[next];
    module_->write(*a.entry, a.value, true,
                   [this, next, done](const client::ValueResult& v) mutable {
                       done.push_back(v);
                       if (!v.ok()) {
                           failLine(v);
                           out(SetText(done, options_.assignments, options_.format));
                           finish(exitFor(v.io.failure));
                           return;
                       }
                       runSet(next + 1, std::move(done));
                   });
}

void Session::runRestart() {
    module_->command(catalogue::Command::Restart, [this](const client::ValueResult& v) {
        if (!v.ok()) {
            failLine(v);
        }
        out(CommandText(catalogue::Command::Restart, v, v.io.attempts, options_.format));
        finish(exitFor(v.io.failure));
    });
}

void Session::runReset() {
    deadlineUs_ = clock_.nowUs() + static_cast<std::int64_t>(options_.waitSeconds * 1e6);
    if (options_.waitSeconds > 0) {
        // Each try stands alone: the loop does the retrying.
        engine_->setRetries(0, 0);
    }
    resetTry();
}

// The module takes the reset only in its first 2 s after power-up and refuses it later with
// exception 03; while it is off nothing answers. Both are tried again until --wait runs out.
void Session::resetTry() {
    ++seen_;
    module_->command(catalogue::Command::Reset, [this](const client::ValueResult& v) {
        // With --wait every try is one request; without, the engine's retries are the tries.
        const int tries = options_.waitSeconds > 0 ? seen_ : v.io.attempts;
        if (v.ok()) {
            out(CommandText(catalogue::Command::Reset, v, tries, options_.format));
            finish(ExitCode::Ok);
            return;
        }
        const bool refused =
            v.io.failure == client::Failure::Exception && v.io.exceptionCode == kIllegalValue;
        const bool silent = v.io.failure == client::Failure::NoReply;
        const std::int64_t now = clock_.nowUs();
        if ((refused || silent) && now < deadlineUs_) {
            const double left = static_cast<double>(deadlineUs_ - now) / 1e6;
            progress(QStringLiteral("reset: %1; switch the module on now (%2 s left, try %3)")
                         .arg(refused ? QStringLiteral("refused, not within 2 s of power-up")
                                      : QStringLiteral("no reply"))
                         .arg(left, 0, 'f', 0)
                         .arg(seen_));
            next_ = clock_.callAfter(refused ? kResetPauseUs : 0, [this] { resetTry(); });
            return;
        }
        failLine(v);
        if (refused) {
            stderr_ << "kt26ctl: reset: the module takes it only in its first 2 s after power-up; "
                       "switch it off, run kt26ctl reset --wait 30 and switch it on\n";
            stderr_.flush();
        }
        out(CommandText(catalogue::Command::Reset, v, tries, options_.format));
        finish(exitFor(v.io.failure));
    });
}

void Session::runWatch() {
    // The CSV has the window's log columns: one line per value read.
    if (options_.format == Format::Csv) {
        out(client::WatchCsvHeader());
    }
    // Ctrl+C ends a watch as --count does: the port closed, the summary printed.
    EndOnSignals([this](int) { endWatch(ExitCode::Interrupted); });
    watchStartUs_ = clock_.nowUs();
    watchOnce();
}

// Readings start at fixed multiples of the interval from the first; between them the only
// thing pending is the timer of the next.
void Session::watchOnce() {
    const QDateTime at = QDateTime::currentDateTime();
    module_->readMany(options_.names, [this, at](const std::vector<client::ValueResult>& values) {
        if (options_.format == Format::Csv) {
            QString lines;
            for (const client::ValueResult& v : values) {
                lines += client::WatchCsvLine(at, v);
            }
            out(lines);
        } else {
            out(WatchLine(at, values, options_.format));
        }
        for (const client::ValueResult& v : values) {
            watchStats_.add(v);
        }
        ++seen_;
        for (const client::ValueResult& v : values) {
            if (v.io.failure == client::Failure::PortLost) {
                failLine(v);
                endWatch(ExitCode::NoReply);
                return;
            }
        }
        if (options_.count && seen_ >= *options_.count) {
            endWatch(ExitCode::Ok);
            return;
        }
        const auto intervalUs = static_cast<std::int64_t>(options_.intervalSeconds * 1e6);
        const std::int64_t elapsed = clock_.nowUs() - watchStartUs_;
        const std::int64_t nextAt = (elapsed / intervalUs + 1) * intervalUs;
        next_ = clock_.callAfter(nextAt - elapsed, [this] { watchOnce(); });
    });
}

// --summary: each value's figures since the start, aligned, on standard error, so standard
// output stays the readings' lines whatever the format.
void Session::endWatch(ExitCode code) {
    if (options_.summary) {
        if (code == ExitCode::Interrupted) {
            stderr_ << "kt26ctl: interrupted\n";
        }
        std::vector<QStringList> rows{{QStringLiteral("name"), QStringLiteral("count"),
                                       QStringLiteral("min"), QStringLiteral("max"),
                                       QStringLiteral("mean"), QStringLiteral("unit"),
                                       QStringLiteral("failures")}};
        for (const auto& [entry, s] : watchStats_.values()) {
            const auto figure = [entry](std::optional<double> v, int extra) {
                return v ? client::FigureText(*entry, *v, extra) : QStringLiteral("-");
            };
            QStringList failures;
            for (const auto& [outcome, n] : s.failed) {
                failures << QStringLiteral("%1 %2").arg(outcome.word()).arg(n);
            }
            rows.push_back(
                {qs(entry->name), QString::number(s.count), figure(s.min, 0), figure(s.max, 0),
                 figure(s.mean(), 1), entry->unit.empty() ? QStringLiteral("-") : qs(entry->unit),
                 failures.isEmpty() ? QStringLiteral("-") : failures.join(QStringLiteral(", "))});
        }
        std::vector<qsizetype> widths(std::size_t(rows.front().size()), 0);
        for (const QStringList& row : rows) {
            for (qsizetype i = 0; i < row.size(); ++i) {
                widths[std::size_t(i)] = std::max(widths[std::size_t(i)], row[i].size());
            }
        }
        const double seconds = double(clock_.nowUs() - watchStartUs_) / 1e6;
        stderr_ << QStringLiteral("summary: %1 %2 in %3 s\n")
                       .arg(seen_)
                       .arg(seen_ == 1 ? QStringLiteral("round") : QStringLiteral("rounds"))
                       .arg(seconds, 0, 'f', 1);
        for (const QStringList& row : rows) {
            QString line;
            for (qsizetype i = 0; i + 1 < row.size(); ++i) {
                line += row[i].leftJustified(widths[std::size_t(i)] + 2);
            }
            stderr_ << line << row.back() << '\n';
        }
        stderr_.flush();
    } else if (code == ExitCode::Interrupted) {
        stderr_ << "kt26ctl: interrupted\n";
        stderr_.flush();
    }
    finish(code);
}

void Session::runListen() {
    out(ListenHeader(options_.format));
    progress(QStringLiteral("listening on %1 for the module's own frames; Ctrl+C ends")
                 .arg(transport_->name()));
    connect(engine_.get(), &client::Engine::unsolicited, this, [this](const QByteArray& frame) {
        out(ListenLine(QDateTime::currentDateTime(), frame, options_.format));
        if (options_.count && ++seen_ >= *options_.count) {
            finish(ExitCode::Ok);
        }
    });
    connect(transport_.get(), &client::Transport::failed, this, [this](const PortError& e) {
        stderr_ << "kt26ctl: listen: " << transport_->name() << " went away: " << e.detail << '\n';
        stderr_.flush();
        finish(ExitCode::NoReply);
    });
}

} // namespace kt26::cli
