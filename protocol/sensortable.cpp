// SPDX-License-Identifier: MIT
#include "protocol/sensortable.h"

#include "protocol/protocol.h"

namespace kt26 {

void ListIndex_to_type(std::uint8_t intype, std::uint8_t& outData) {
    if (intype < kSensorTypes.size()) {
        outData = kSensorTypes[intype].code;
    }
}

bool type_to_ListIndex(std::uint8_t intype, int& outData) {
    for (std::size_t i = 0; i < kSensorTypes.size(); ++i) {
        if (kSensorTypes[i].code == intype) {
            outData = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

std::optional<std::uint8_t> SensorTypeCodeOf(int listIndex) {
    if (listIndex < 0 || listIndex >= static_cast<int>(kSensorTypes.size())) {
        return std::nullopt;
    }
    return kSensorTypes[static_cast<std::size_t>(listIndex)].code;
}

} // namespace kt26
