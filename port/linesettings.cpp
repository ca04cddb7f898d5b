// SPDX-License-Identifier: MIT
#include "port/linesettings.h"

#include <QRegularExpression>

namespace kt26 {

// Turns line settings into a line mode, into text and back, and into time on the wire; ModeOf
// leaves the data bits at their default of 8.
LineMode ModeOf(const LineSettings& line) {
    LineMode mode;
    mode.parity = line.parity;
    mode.twoStopBits = line.stopBits == 2;
    return mode;
}

QString LineText(const LineSettings& line) {
    const char parity =
        line.parity == Parity::None ? 'N' : (line.parity == Parity::Odd ? 'O' : 'E');
    return QStringLiteral("%1 8%2%3").arg(line.rate).arg(QLatin1Char(parity)).arg(line.stopBits);
}

std::optional<LineSettings> LineOfText(const QString& text) {
    // No leading zero is taken, so a parsed rate is at least 1 and WireUs can divide by it; seven
    // digits fit an int.
    static const QRegularExpression form(QStringLiteral("^([1-9]\\d{0,6}) 8([NOE])([12])$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    LineSettings line;
    line.rate = m.captured(1).toInt();
    const QChar parity = m.captured(2).front();
    line.parity = parity == u'N' ? Parity::None : parity == u'O' ? Parity::Odd : Parity::Even;
    line.stopBits = m.captured(3).toInt();
    return line;
}

std::int64_t WireUs(const LineSettings& line, std::size_t bytes) {
    const std::int64_t bits = std::int64_t{line.bitsPerCharacter()} * std::int64_t(bytes);
    // Adding rate - 1 rounds up: 80 bits at 9600 give 80,009,599 / 9600 = 8334.
    return (bits * 1'000'000 + line.rate - 1) / line.rate;
}

} // namespace kt26
