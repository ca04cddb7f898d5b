// SPDX-License-Identifier: MIT
#include "link/logging.h"

namespace kt26 {

// Defines the link's log category and turns raw bytes into spaced upper-case hex for its lines.
Q_LOGGING_CATEGORY(lcLink, "kt26.link", QtInfoMsg)

QByteArray HexForLog(const std::uint8_t* bytes, std::size_t count) {
    // Borrows the bytes without copying; toHex then builds an array of its own.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes),
                                   static_cast<qsizetype>(count))
        .toHex(' ')
        .toUpper();
}

} // namespace kt26
