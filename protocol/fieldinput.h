// SPDX-License-Identifier: MIT
#pragma once
// Reading the numbers a technician typed into the window's fields. Every field is checked
// before a command changes anything, so a bad text never becomes a guessed request.

#include "protocol/panel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt26 {

enum class InputRule {
    Integer32, // rounded, halves to even, to a 32-bit integer (station address, Split16)
    Tenths16,  // times ten, rounded halves to even, to a 16-bit integer (Signed16)
};

// The field's value by its rule; nullopt when the text holds no number or the value does
// not fit.
std::optional<std::int64_t> ReadField(const Panel& panel, std::string_view control, InputRule rule);

// The station address byte of every request, from Slaveaddr: the number rounded halves to
// even, cut to its low 8 bits ("1.5" is 02, "300" is 2C, "-1" is FF); nullopt when the field
// holds no number that fits Integer32.
std::optional<std::uint8_t> StationAddress(const Panel& panel);

// Slaveaddr holds zero itself ("0", "-0", "0.00"), not a number that only cuts or rounds to
// station 0 ("256", "0.4").
bool StationFieldSaysZero(const Panel& panel);

// "站地址设置: 请输入一个整数 (-2147483648 到 2147483647)".
std::string BadInputMessage(std::string_view control, InputRule rule);

} // namespace kt26
