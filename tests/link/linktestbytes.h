// SPDX-License-Identifier: MIT
#pragma once
// Byte frames for the link's tests, written and compared as hex text so that a failing
// comparison shows the bytes.

#include <QByteArray>
#include <QByteArrayList>
#include <cstdint>
#include <vector>

namespace kt26::test {

using Bytes = std::vector<std::uint8_t>;

// "Read one register" at station 1, and two replies to it (25 and 258).
inline const QByteArray kRequest = "0103000A0001A408";
inline const QByteArray kSeven = "0103020019798E";
inline const QByteArray kOtherSeven = "01030201023815";

inline Bytes Hex(const QByteArray& text) {
    const QByteArray raw = QByteArray::fromHex(text);
    return Bytes(raw.begin(), raw.end());
}

inline QByteArray HexOf(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()))
        .toHex()
        .toUpper();
}

// "0103020019798E|01030201023815"
inline QByteArray HexOf(const std::vector<Bytes>& frames) {
    QByteArrayList parts;
    for (const Bytes& f : frames) {
        parts.append(HexOf(f));
    }
    return parts.join('|');
}

// "200,400"
inline QByteArray NumbersOf(const std::vector<std::int64_t>& values) {
    QByteArrayList parts;
    for (const auto v : values) {
        parts.append(QByteArray::number(v));
    }
    return parts.join(',');
}

} // namespace kt26::test
