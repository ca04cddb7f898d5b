// SPDX-License-Identifier: MIT
#include "protocol/sensoraliases.h"

#include "protocol/sensortable.h"

#include <algorithm>
#include <array>

namespace kt26 {

namespace {

// clang-format off
constexpr std::array<SensorAlias, 46> kAliases{{
    {"4-20mA", "+4~+20MA"}, {"4~20mA", "+4~+20MA"}, {"4..20mA", "+4~+20MA"},
    {"0-20mA", "0~+20MA"},  {"0~20mA", "0~+20MA"},  {"0..20mA", "0~+20MA"},
    {"0-10V", "0~10V"},     {"0..10V", "0~10V"},
    {"2-10V", "2~10V"},     {"0-5V", "0~5V"},       {"1-5V", "1~5V"},
    {"0-2V", "0~2V"},       {"0-1V", "0~1V"},
    {"0-100mV", "0~+100mV"}, {"0~100mV", "0~+100mV"},
    {"0-15mV", "0~15MV"},
    {"Pt-100", "PT100"},    {"Pt 100", "PT100"},
    {"Pt-1000", "PT1000"},  {"Pt 1000", "PT1000"},
    {"TC-K", "K"}, {"K-type", "K"}, {"type K", "K"},
    {"TC-J", "J"}, {"J-type", "J"}, {"type J", "J"},
    {"TC-R", "R"}, {"R-type", "R"}, {"type R", "R"},
    {"TC-S", "S"}, {"S-type", "S"}, {"type S", "S"},
    {"TC-T", "T"}, {"T-type", "T"}, {"type T", "T"},
    {"TC-E", "E"}, {"E-type", "E"}, {"type E", "E"},
    {"TC-B", "B"}, {"B-type", "B"}, {"type B", "B"},
    {"TC-N", "N"}, {"N-type", "N"}, {"type N", "N"},
    {"4-20", "+4~+20MA"}, {"0-20", "0~+20MA"},
}};
// clang-format on

constexpr bool knownType(std::string_view type) {
    return std::any_of(kSensorTypes.begin(), kSensorTypes.end(),
                       [type](const SensorType& t) { return t.text == type; });
}
static_assert(std::all_of(kAliases.begin(), kAliases.end(),
                          [](const SensorAlias& a) { return knownType(a.type); }),
              "every alias stands for an entry of the sensor list");

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::span<const SensorAlias> SensorAliases() {
    return kAliases;
}

std::optional<std::string_view> SensorTypeOfAlias(std::string_view text) {
    for (const SensorAlias& a : kAliases) {
        if (sameNoCase(text, a.alias)) {
            return a.type;
        }
    }
    return std::nullopt;
}

} // namespace kt26
