// SPDX-License-Identifier: MIT
#include "cli/session.h"

#include "cli/output.h"
#include "client/portchoice.h"
#include "toolkit/endsignals.h"

#include <QDateTime>

namespace kt26::cli {

namespace {

// Runs the commands that get, set, restart, reset, watch or listen, and lists the ports. Apart
// from the list, start() opens the connection and goes through runCommand(), which may first have
// to learn whether the line echoes, to runCommandNow(). From there the work moves on in callbacks,
// and next_ holds the timer of a coming reset try or watch round until finish() clears it. One
// session runs one command, so seen_ can count reset tries, watch rounds or frames heard,
// whichever applies.
constexpr std::uint8_t kIllegalValue = 0x03;
// Between two tries of a reset the module refused: often enough to catch its 2 s window.
constexpr std::int64_t kResetPauseUs = 100'000;

// Failures not named here, such as PortLost and WriteFailed, count as NoReply. A reply that does
// not match what was sent ranks with a failed verification.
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

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Reading on after these would only wait out a timeout per value.
bool linePointless(client::Failure f) {
    // An exception is not among these: the module did answer, so the next value may well be
    // readable.
    return f == client::Failure::NoReply || f == client::Failure::PortLost ||
           f == client::Failure::NotOpen || f == client::Failure::WriteFailed;
}

} // namespace

Session::Session(Options options, QObject* parent) : Run(std::move(options), parent) {}

Session::~Session() = default;

void Session::finish(ExitCode code) {
    // Has to come before Run::finish(), which calls endProgress().
    console().keepProgress();
    // Run::finish() may leave the event loop running while an answer is owed, and a timer still
    // pending would start another try or round in that time.
    next_.reset();
    Run::finish(code);
}

void Session::failLine(const client::ValueResult& v) {
    // A result need not belong to a catalogue entry; then the line speaks of the "request".
    const QString what = v.entry ? qs(v.entry->name) : QStringLiteral("request");
    QString line = QStringLiteral("%1: %2").arg(what, FailureText(v));
    // Only silence leaves open where the fault lies, so only then are station, port and number of
    // tries added, such as "(3 tries)".
    if (v.io.failure == client::Failure::NoReply) {
        line += QStringLiteral(" from station %1 on %2 (%3 %4)")
                    .arg(module().station())
                    .arg(connection().transport()->name())
                    .arg(v.io.attempts)
                    .arg(v.io.attempts == 1 ? QStringLiteral("try") : QStringLiteral("tries"));
    }
    console().note(QStringLiteral("kt26ctl: ") + line);
}

void Session::start() {
    if (options().command == Command::Ports) {
        PortTable table;
        const QString text = PortsText(client::ListPorts(table), options().format);
        // Having no ports is not a failure: the note is given, the empty text is still written,
        // and the code is Ok.
        if (text.isEmpty()) {
            console().note(QStringLiteral("kt26ctl: no serial ports found"));
        }
        console().write(text);
        finish(ExitCode::Ok);
        return;
    }
    // Only the commands that send a key need one that is set right.
    const bool keys = options().command == Command::Restart || options().command == Command::Reset;
    openConnection(
        [this] {
            if (openAtOptions()) {
                runCommand();
            }
        },
        keys);
}

// Under --echo auto a write's one copy coming back cannot be told from its echo, so a command
// that begins with a write reads the hardware ID first: a read's reply never begins with its
// request, so its answer tells whether the line echoes.
void Session::runCommand() {
    const bool writesFirst = options().command == Command::Set ||
                             options().command == Command::Restart ||
                             options().command == Command::Reset;
    // Nothing needs finding out if the command begins with a read or the transport already has its
    // answer about echoes.
    if (!writesFirst || connection().transport()->echoes()) {
        runCommandNow();
        return;
    }
    const catalogue::Entry* id = catalogue::Find("hardware_id");
    module().read(*id, std::nullopt, [this](const client::ValueResult& v) {
        // The result of the read itself is not tested: an exception from the module settles the
        // question as well as a value does.
        if (connection().transport()->echoes()) {
            runCommandNow();
            return;
        }
        failLine(v);
        console().note(QStringLiteral(
            "kt26ctl: --echo auto: the read before the first write had no answer, so whether "
            "the line echoes is not known and the write's reply could not be told from its "
            "echo; give --echo on or --echo off"));
        finish(ExitCode::NoReply);
    });
}

void Session::runCommandNow() {
    switch (options().command) {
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
    if (options().names.size() > 1) {
        console().progress(QStringLiteral("reading %1 values").arg(options().names.size()));
    }
    module().readMany(options().names, [this](const std::vector<client::ValueResult>& values) {
        std::vector<client::ValueResult> shown;
        ExitCode worst = ExitCode::Ok;
        for (const client::ValueResult& v : values) {
            // Added before the check, so the failing value is shown too. If the second of five
            // names gets no reply, two values are printed and the loop stops.
            shown.push_back(v);
            if (!v.ok()) {
                failLine(v);
                const ExitCode c = exitFor(v.io.failure);
                // Reading goes on after a lesser failure, so the exit code is the worst one met
                // and not the last.
                worst = Worse(worst, c);
                if (linePointless(v.io.failure)) {
                    break;
                }
            }
        }
        console().write(ValuesText(shown, options().format));
        finish(worst);
    });
}

// One after another; a failure stops the rest, which are reported as not sent.
void Session::runSet(std::size_t next, std::vector<client::ValueResult> done) {
    // Reached only when every write succeeded. Two assignments make the calls with 0, 1 and 2, and
    // the last one prints.
    if (next >= options().assignments.size()) {
        console().write(SetText(done, options().assignments, options().format));
        finish(ExitCode::Ok);
        return;
    }
    const Assignment& a = options().assignments[next];
    module().write(*a.entry, a.value, true,
                   [this, next, done](const client::ValueResult& v) mutable {
                       // The results travel by value from call to call, as each callback runs
                       // after the call that made it has returned. With three assignments and a
                       // failure in the first, `done` holds one result, and SetText() gets the
                       // full list beside it.
                       done.push_back(v);
                       if (!v.ok()) {
                           failLine(v);
                           console().write(SetText(done, options().assignments, options().format));
                           finish(exitFor(v.io.failure));
                           return;
                       }
                       runSet(next + 1, std::move(done));
                   });
}

void Session::runRestart() {
    module().command(catalogue::Command::Restart, [this](const client::ValueResult& v) {
        if (!v.ok()) {
            failLine(v);
        }
        console().write(
            CommandText(catalogue::Command::Restart, v, v.io.attempts, options().format));
        // Serves success as well, since exitFor() turns Failure::None into Ok.
        finish(exitFor(v.io.failure));
    });
}

void Session::runReset() {
    // Seconds to microseconds: 30 becomes 30,000,000. Without a wait the deadline is the present
    // moment, so the first failure is already final.
    deadlineUs_ = clock().nowUs() + static_cast<std::int64_t>(options().waitSeconds * 1e6);
    if (options().waitSeconds > 0) {
        // Each try stands alone: the loop does the retrying.
        connection().engine().setRetries(0, 0);
    }
    resetTry();
}

// The module takes the reset only in its first 2 s after power-up and refuses it later with
// exception 03; while it is off nothing answers. Both are tried again until --wait runs out.
void Session::resetTry() {
    ++seen_;
    module().command(catalogue::Command::Reset, [this](const client::ValueResult& v) {
        // With --wait every try is one request; without, the engine's retries are the tries.
        const int tries = options().waitSeconds > 0 ? seen_ : v.io.attempts;
        if (v.ok()) {
            console().write(CommandText(catalogue::Command::Reset, v, tries, options().format));
            finish(ExitCode::Ok);
            return;
        }
        // Only this one exception code is worth another try; any other ends the command at once,
        // even with time left.
        const bool refused =
            v.io.failure == client::Failure::Exception && v.io.exceptionCode == kIllegalValue;
        const bool silent = v.io.failure == client::Failure::NoReply;
        const std::int64_t now = clock().nowUs();
        if ((refused || silent) && now < deadlineUs_) {
            const double left = static_cast<double>(deadlineUs_ - now) / 1e6;
            console().progress(
                QStringLiteral("reset: %1; switch the module on now (%2 s left, try %3)")
                    .arg(refused ? QStringLiteral("refused, not within 2 s of power-up")
                                 : QStringLiteral("no reply"))
                    .arg(left, 0, 'f', 0)
                    .arg(seen_));
            // A refusal comes back quickly and needs the pause, while silence has already used up
            // the reply timeout. Going through the timer also lets this callback return first, so
            // tries do not nest, and finish() can cancel the next one.
            next_ = clock().callAfter(refused ? kResetPauseUs : 0, [this] { resetTry(); });
            return;
        }
        failLine(v);
        // The advice fits only a module that answered; one that stayed silent gets just the
        // failure line.
        if (refused) {
            console().note(QStringLiteral(
                "kt26ctl: reset: the module takes it only in its first 2 s after power-up; "
                "switch it off, run kt26ctl reset --wait 30 and switch it on"));
        }
        console().write(CommandText(catalogue::Command::Reset, v, tries, options().format));
        finish(exitFor(v.io.failure));
    });
}

void Session::runWatch() {
    // The CSV has the window's log columns: one line per value read.
    if (options().format == Format::Csv) {
        // Written once, before the first round; watchOnce() adds only value lines.
        console().write(client::WatchCsvHeader());
    }
    // Ctrl+C ends a watch as --count does: the port closed, the summary printed.
    EndOnSignals([this](int) { endWatch(ExitCode::Interrupted); });
    // The origin for both the timing of the rounds and the duration in the summary.
    watchStartUs_ = clock().nowUs();
    watchOnce();
}

// Readings start at fixed multiples of the interval from the first; between them the only
// thing pending is the timer of the next.
void Session::watchOnce() {
    // Taken before the request, so all values of a round carry the time the round began, however
    // long the reading takes.
    const QDateTime at = QDateTime::currentDateTime();
    module().readMany(options().names, [this, at](const std::vector<client::ValueResult>& values) {
        if (options().format == Format::Csv) {
            QString lines;
            for (const client::ValueResult& v : values) {
                lines += client::WatchCsvLine(at, v);
            }
            console().write(lines);
        } else {
            console().write(WatchLine(at, values, options().format));
        }
        // Failed values are passed on as well, which is where the summary's failure counts come
        // from.
        for (const client::ValueResult& v : values) {
            watchStats_.add(v);
        }
        ++seen_;
        for (const client::ValueResult& v : values) {
            // Only a lost port ends the watch. A value that fails in another way is shown and
            // counted, and the rounds go on.
            if (v.io.failure == client::Failure::PortLost) {
                failLine(v);
                endWatch(ExitCode::NoReply);
                return;
            }
        }
        // Tested after the round is written and counted, so a count of 1 gives exactly one round.
        // Without a count the watch goes on until a signal or a lost port.
        if (options().count && seen_ >= *options().count) {
            endWatch(ExitCode::Ok);
            return;
        }
        const auto intervalUs = static_cast<std::int64_t>(options().intervalSeconds * 1e6);
        const std::int64_t elapsed = clock().nowUs() - watchStartUs_;
        // The next multiple after now: with an interval of 1 s and 2.3 s elapsed it is 3 s, so the
        // timer waits 0.7 s. A round that overruns skips the times it missed and does not catch
        // up. The interval must come to at least 1 microsecond, as it is the divisor.
        const std::int64_t nextAt = (elapsed / intervalUs + 1) * intervalUs;
        next_ = clock().callAfter(nextAt - elapsed, [this] { watchOnce(); });
    });
}

// --summary: each value's figures since the start, aligned, on standard error, so standard
// output stays the readings' lines whatever the format.
void Session::endWatch(ExitCode code) {
    if (options().summary) {
        if (code == ExitCode::Interrupted) {
            console().note(QStringLiteral("kt26ctl: interrupted"));
        }
        std::vector<QStringList> rows{{QStringLiteral("name"), QStringLiteral("count"),
                                       QStringLiteral("min"), QStringLiteral("max"),
                                       QStringLiteral("mean"), QStringLiteral("unit"),
                                       QStringLiteral("failures")}};
        for (const auto& [entry, s] : watchStats_.values()) {
            const auto figure = [entry](std::optional<double> v, int extra) {
                // An entry with no successful reading has no figures and shows "-" in their place.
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
        // Sized by the heading, so each row must have as many cells as it has; a longer one would
        // write past the end.
        std::vector<qsizetype> widths(std::size_t(rows.front().size()), 0);
        for (const QStringList& row : rows) {
            for (qsizetype i = 0; i < row.size(); ++i) {
                widths[std::size_t(i)] = std::max(widths[std::size_t(i)], row[i].size());
            }
        }
        const double seconds = double(clock().nowUs() - watchStartUs_) / 1e6;
        console().note(QStringLiteral("summary: %1 %2 in %3 s")
                           .arg(seen_)
                           .arg(seen_ == 1 ? QStringLiteral("round") : QStringLiteral("rounds"))
                           .arg(seconds, 0, 'f', 1));
        for (const QStringList& row : rows) {
            QString line;
            // The last cell is added unpadded, so lines do not end in spaces. The others get two
            // spaces beyond the widest cell: a column 5 wide takes 7.
            for (qsizetype i = 0; i + 1 < row.size(); ++i) {
                line += row[i].leftJustified(widths[std::size_t(i)] + 2);
            }
            console().note(line + row.back());
        }
    } else if (code == ExitCode::Interrupted) {
        console().note(QStringLiteral("kt26ctl: interrupted"));
    }
    // An interrupted watch ends here and not through Run::interrupt(), which is why this method
    // writes the "interrupted" note itself in both branches.
    finish(code);
}

void Session::runListen() {
    console().write(ListenHeader(options().format));
    console().progress(QStringLiteral("listening on %1 for the module's own frames; Ctrl+C ends")
                           .arg(connection().transport()->name()));
    // Nothing is requested in this command; output comes only from frames the engine reports as
    // unsolicited.
    connect(&connection().engine(), &client::Engine::unsolicited, this,
            [this](const QByteArray& frame) {
                console().write(ListenLine(QDateTime::currentDateTime(), frame, options().format));
                // seen_ moves only when a count was given, because the left side is tested first.
                if (options().count && ++seen_ >= *options().count) {
                    finish(ExitCode::Ok);
                }
            });
    // By now openConnection() has dropped its own handlers, so for a network port too a failure
    // arrives here as a port that went away.
    connect(connection().transport(), &client::Transport::failed, this, [this](const PortError& e) {
        console().note(QStringLiteral("kt26ctl: listen: %1 went away: %2")
                           .arg(connection().transport()->name(), e.detail));
        finish(ExitCode::NoReply);
    });
}

} // namespace kt26::cli
