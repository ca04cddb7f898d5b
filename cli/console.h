// SPDX-License-Identifier: MIT
#pragma once
// Where a run of kt26ctl speaks: results on standard output, progress on standard error only
// when it is a terminal, and the frame trace with -v. Run side by side (--ports), a run speaks
// into two strings instead.

#include "client/engine.h"
#include "toolkit/clock.h"

#include <QString>
#include <QTextStream>

namespace kt26::cli {

class Console {
public:
    explicit Console(const Clock& clock);

    void out(const QString& line);      // a line on standard output
    void write(const QString& text);    // text as it is on standard output
    void note(const QString& line);     // a line on standard error, always
    void progress(const QString& line); // overwritten in place; terminals only
    void endProgress();                 // the progress line cleared
    void keepProgress();                // the progress line left as it stands, ended
    // Frames on standard error as the engine sends and receives them.
    void traceEngine(client::Engine& engine);
    // From now on into these, never a terminal.
    void capture(QString* out, QString* err);
    void flush();

private:
    void clearProgress();
    void trace(char direction, const QByteArray& bytes);
    const Clock& clock_;
    std::int64_t startUs_;
    QTextStream stdout_;
    QTextStream stderr_;
    bool terminal_ = false;
    bool progressShown_ = false;
};

} // namespace kt26::cli
