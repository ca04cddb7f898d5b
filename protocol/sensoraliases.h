// SPDX-License-Identifier: MIT
#pragma once
// The sensor types as technicians write them ("4-20mA", "0-10V", "Pt-100", "TC-K"), each
// standing for one entry of the sensor_type list. Compared without regard to case.

#include <optional>
#include <span>
#include <string_view>

namespace kt26 {

struct SensorAlias {
    std::string_view alias;
    std::string_view type; // the list's own text, as in kSensorTypes
};

std::span<const SensorAlias> SensorAliases();
// The list's text for an alias, or nothing when `text` is none.
std::optional<std::string_view> SensorTypeOfAlias(std::string_view text);

} // namespace kt26
