// SPDX-License-Identifier: MIT
#include "link/ratetable.h"

namespace kt26 {

// Converts between bit rates and their codes by searching or indexing the constant rate table; -1
// in either direction means no match.
void InitCodeTables() {}

std::int16_t BaudCodeOf(std::int32_t Baudrate) {
    for (const RateEntry& e : kRateTable) {
        if (e.rate == Baudrate) {
            return e.code;
        }
    }
    return -1;
}

std::int32_t BaudrateOf(std::int16_t code) {
    if (code < 0 || code >= kRateCount) {
        return -1;
    }
    return kRateTable[static_cast<std::size_t>(code)].rate;
}

} // namespace kt26
