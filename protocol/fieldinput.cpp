// SPDX-License-Identifier: MIT
#include "protocol/fieldinput.h"

#include "codec/numtext.h"
#include "protocol/protocoltexts.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace kt26 {

namespace {

constexpr std::string_view kStationField = "Slaveaddr";

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kFieldNames{{
    {kStationField, ProtocolTexts::kFieldStation},
    {"fhGPRSaddr", ProtocolTexts::kFieldAddress},
    {"tadjust", ProtocolTexts::kFieldOffset},
    {"SNEDTIME", ProtocolTexts::kFieldInterval},
    {"Conversion_H", ProtocolTexts::kFieldUpper},
    {"Conversion_L", ProtocolTexts::kFieldLower},
}};

std::string_view fieldName(std::string_view control) {
    for (const auto& [name, caption] : kFieldNames) {
        if (name == control) {
            return caption;
        }
    }
    return control;
}

template <typename T> bool fits(std::int64_t v) {
    return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

} // namespace

std::optional<std::int64_t> ReadField(const Panel& panel, std::string_view control,
                                      InputRule rule) {
    const std::string text = panel.text(control);
    if (rule == InputRule::Integer32) {
        const auto v = ReadRounded(text, 0);
        return v && fits<std::int32_t>(*v) ? v : std::nullopt;
    }
    // "1.25" is 12.5 tenths, which rounds to 12; "3276.75" rounds to 32768 and does not fit.
    const auto v = ReadRounded(text, 1);
    return v && fits<std::int16_t>(*v) ? v : std::nullopt;
}

std::optional<std::uint8_t> StationAddress(const Panel& panel) {
    const auto v = ReadField(panel, kStationField, InputRule::Integer32);
    if (!v) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*v & 0xFF);
}

bool StationFieldSaysZero(const Panel& panel) {
    const std::string text = panel.text(kStationField);
    if (!ReadRounded(text, 0)) {
        return false;
    }
    return std::none_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
}

std::string BadInputMessage(std::string_view control, InputRule rule) {
    std::string text(fieldName(control));
    text += ": ";
    text +=
        rule == InputRule::Integer32 ? ProtocolTexts::kWantInteger32 : ProtocolTexts::kWantTenths16;
    return text;
}

} // namespace kt26
