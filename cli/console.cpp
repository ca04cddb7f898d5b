// SPDX-License-Identifier: MIT
#include "cli/console.h"

#include "codec/frame.h"

#include <QObject>
#include <cstdio>
#include <unistd.h>

namespace kt26::cli {

// Writes a run's results to one stream and its notes, progress and frame trace to another. The
// progress line is redrawn in place, and progressShown_ remembers that it stands there, so that
// write() and note() wipe it before their own text. Each call flushes, which keeps the two streams
// in order on a shared terminal.
Console::Console(const Clock& clock)
    : clock_(clock), startUs_(clock.nowUs()), stdout_(stdout), stderr_(stderr),
      terminal_(::isatty(STDERR_FILENO) != 0) {}

void Console::clearProgress() {
    if (progressShown_) {
        // Back to the first column, then erase to the end of the line, so no rest of a longer text
        // stays.
        stderr_ << "\r\033[K";
        stderr_.flush();
        progressShown_ = false;
    }
}

void Console::out(const QString& line) {
    write(line + QLatin1Char('\n'));
}

void Console::write(const QString& text) {
    clearProgress();
    stdout_ << text;
    stdout_.flush();
}

void Console::note(const QString& line) {
    clearProgress();
    stderr_ << line << '\n';
    stderr_.flush();
}

void Console::progress(const QString& line) {
    if (!terminal_) {
        return;
    }
    stderr_ << "\r\033[K" << line;
    stderr_.flush();
    progressShown_ = true;
}

void Console::endProgress() {
    clearProgress();
}

void Console::keepProgress() {
    if (progressShown_) {
        stderr_ << '\n';
        stderr_.flush();
        progressShown_ = false;
    }
}

void Console::trace(char direction, const QByteArray& bytes) {
    // Microseconds since construction, shown in milliseconds: 1234500 becomes 1234.500.
    const double ms = static_cast<double>(clock_.nowUs() - startUs_) / 1000.0;
    const ByteFrame f(bytes.begin(), bytes.end());
    note(QStringLiteral("%1 ms  %2 %3")
             .arg(ms, 10, 'f', 3)
             .arg(QLatin1Char(direction))
             .arg(QString::fromStdString(GetHEXString(f))));
}

void Console::traceEngine(client::Engine& engine) {
    // The engine is the context object, so the connections end with it; the lambdas hold this
    // console, which must outlive the engine's signals.
    QObject::connect(&engine, &client::Engine::sent, &engine,
                     [this](const QByteArray& b) { trace('>', b); });
    QObject::connect(&engine, &client::Engine::replied, &engine,
                     [this](const QByteArray& b) { trace('<', b); });
    QObject::connect(&engine, &client::Engine::unsolicited, &engine,
                     [this](const QByteArray& b) { trace('?', b); });
}

void Console::capture(QString* out, QString* err) {
    stdout_.setString(out);
    stderr_.setString(err);
    // Makes progress() return early, which keeps escape codes out of the strings.
    terminal_ = false;
}

void Console::flush() {
    stdout_.flush();
    stderr_.flush();
}

} // namespace kt26::cli
