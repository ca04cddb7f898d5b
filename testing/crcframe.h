// SPDX-License-Identifier: MIT
#pragma once
// A test's frame with its Modbus CRC appended, low byte first, as a module sends it.

#include "codec/frame.h"

#include <QByteArray>

namespace kt26::testing {

inline QByteArray WithCrc(QByteArray frame) {
    const ByteFrame bytes(frame.begin(), frame.end());
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;
    GetCRC(bytes, bytes.size(), lo, hi);
    frame.append(char(lo));
    frame.append(char(hi));
    return frame;
}

} // namespace kt26::testing
