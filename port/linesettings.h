// SPDX-License-Identifier: MIT
#pragma once
// A line as the PC side opens it: rate, parity and stop bits, always eight data bits. Every
// road opens a port at one of these; the serial library's mode word and the network ports
// take its line mode.

#include "port/linemode.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kt26 {

struct LineSettings {
    qint32 rate = 9600;
    Parity parity = Parity::None;
    int stopBits = 1; // 1 or 2

    // Start bit, 8 data bits, parity, stop bits: 10 at 8N1, 1042 us a character at 9600.
    int bitsPerCharacter() const { return 1 + 8 + (parity == Parity::None ? 0 : 1) + stopBits; }
    bool operator==(const LineSettings&) const = default;
};

// Parity and stop bits as the serial library's line mode takes them.
LineMode ModeOf(const LineSettings& line);

// "9600 8N1", "19200 8E2".
QString LineText(const LineSettings& line);
// The settings LineText gave the text of; nothing for any other text.
std::optional<LineSettings> LineOfText(const QString& text);

// Microseconds a frame of `bytes` characters takes on the wire at `line`, rounded up so that
// a wait built from it is never short: 8 bytes at 9600 8N1 take 8 x 1042 = 8334 us.
std::int64_t WireUs(const LineSettings& line, std::size_t bytes);

} // namespace kt26
