// SPDX-License-Identifier: MIT
#pragma once
// Where the commissioning commands speak: results on standard output, progress on standard
// error only when it is a terminal, and the frame trace with -v.

#include "client/clock.h"
#include "client/engine.h"

#include <QString>
#include <QTextStream>

namespace kt26::cli {

class Console {
public:
    explicit Console(const client::Clock& clock);

    void out(const QString& line);      // a line on standard output
    void note(const QString& line);     // a line on standard error, always
    void progress(const QString& line); // overwritten in place; terminals only
    void endProgress();
    // Frames on standard error as the engine sends and receives them.
    void traceEngine(client::Engine& engine);

private:
    void clearProgress();
    const client::Clock& clock_;
    std::int64_t startUs_;
    QTextStream stdout_;
    QTextStream stderr_;
    bool terminal_ = false;
    bool progressShown_ = false;
};

} // namespace kt26::cli
