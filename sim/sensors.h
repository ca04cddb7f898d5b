// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kt26::sim {

// What the module measures: a number in the sensor's unit, or a broken live-zero loop.
struct SimInput {
    enum class Kind { MidSpan, Value, Open, Short };
    Kind kind = Kind::MidSpan; // MidSpan: half way through the type's span, whatever the type
    double value = 0;
};

struct AdReadings {
    std::uint16_t protocol1 = 0; // register 0x0000 read with 03
    std::uint16_t protocol2 = 0; // register 0x0000 read with 04
    std::uint16_t ch1 = 0;       // register 0x0190
    std::int32_t ch1Wide = 0;    // registers 0x0334 (high word) and 0x0335
};

bool isSensorCode(std::uint8_t code);
bool isTemperatureSensor(std::uint8_t code); // resistance thermometers and thermocouples
std::optional<std::uint8_t> sensorCodeByName(std::string_view name);

// Raw AD values a module of this type reports for the input; the tool's scaling undone.
// Temperature types report the shown temperature in tenths plus 10000 (65535 when broken).
AdReadings adReadings(std::uint8_t code, const SimInput& input, std::int16_t shownTenths,
                      bool broken);

} // namespace kt26::sim
