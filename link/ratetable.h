// SPDX-License-Identifier: MIT
#pragma once
// The serial library's rate codes (the window's module `Global`). A code is the position of its
// rate in the table, so code 12 is 9600 bit/s. The module's own rate list is another one
// (protocol/modulelists.h).

#include <array>
#include <cstdint>
#include <string_view>

namespace kt26 {

struct RateEntry {
    std::string_view text; // the rate as the serial library names it
    std::int32_t rate = 0;
    std::int16_t code = -1;
};

inline constexpr int kRateCount = 20;

namespace detail {
constexpr std::int32_t rateOfText(std::string_view text) {
    std::int32_t rate = 0;
    for (const char c : text) {
        rate = rate * 10 + (c - '0');
    }
    return rate;
}
constexpr std::array<RateEntry, kRateCount> makeRateTable() {
    constexpr std::array<std::string_view, kRateCount> texts = {
        "50",   "75",   "110",  "134",   "150",   "300",   "600",    "1200",   "1800",   "2400",
        "4800", "7200", "9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600",
    };
    std::array<RateEntry, kRateCount> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = {texts[i], rateOfText(texts[i]), static_cast<std::int16_t>(i)};
    }
    return table;
}
} // namespace detail

// The rate table, built at compile time; the code is the position.
inline constexpr std::array<RateEntry, kRateCount> kRateTable = detail::makeRateTable();
static_assert(kRateTable[12].rate == 9600 && kRateTable[19].rate == 921600);

// The table is a constant, so there is nothing left to fill; creation still calls this, so the
// order of creation reads as the serial library expects.
void InitCodeTables();
// Code of the first rate-table entry equal to Baudrate, or -1 (43000 and 56000 are not there).
std::int16_t BaudCodeOf(std::int32_t Baudrate);
// Rate of a code, or -1.
std::int32_t BaudrateOf(std::int16_t code);

} // namespace kt26
