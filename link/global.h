#pragma once
// Module `Global`: the serial library's rate codes. A code is the position of its rate in the
// table, so code 12 is 9600 bit/s.

#include <cstdint>

namespace kt26 {

inline constexpr int kRateCount = 20;

// Fills the rate table; only the first call of a run does anything.
void InitCodeTables();
// Code of the first rate-table entry equal to Baudrate, or -1 (43000 and 56000 are not there).
std::int16_t BaudCodeOf(std::int32_t Baudrate);
// Rate of a code, or -1.
std::int32_t BaudrateOf(std::int16_t code);

} // namespace kt26
