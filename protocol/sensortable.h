// SPDX-License-Identifier: MIT
#pragma once
// The module's input types in the order of the sensor_type list, with their type codes.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kt26 {

struct SensorType {
    std::string_view text;
    std::uint8_t code;
};

inline constexpr std::array<SensorType, 20> kSensorTypes{{
    {"PT100", 0x00},  {"PT1000", 0x01},   {"K", 0x10},     {"J", 0x11},       {"R", 0x12},
    {"S", 0x13},      {"T", 0x14},        {"E", 0x15},     {"B", 0x16},       {"N", 0x17},
    {"0~15MV", 0x20}, {"0~+100mV", 0x22}, {"0~1V", 0x26},  {"0~2V", 0x28},    {"0~5V", 0x2A},
    {"1~5V", 0x2C},   {"0~10V", 0x2D},    {"2~10V", 0x2F}, {"0~+20MA", 0x40}, {"+4~+20MA", 0x42},
}};

// Type code of a list selection; nullopt for no selection (-1) or an index past the table.
std::optional<std::uint8_t> SensorTypeCodeOf(int listIndex);

} // namespace kt26
