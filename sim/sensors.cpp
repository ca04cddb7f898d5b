// SPDX-License-Identifier: MIT
#include "sim/sensors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace kt26::sim {

namespace {

struct SensorType {
    std::uint8_t code;
    std::string_view name;
    double low = 0;     // input at the bottom of the span (non-zero for live-zero types)
    double high = 0;    // input at full scale
    double ch1Step = 0; // CH1 counts per unit above `low`
    double p1Half = 0;  // protocol 1 counts from centre 32767 to full scale
};

// 4~20 mA: CH1 shows r × 16 / 20000 + 4, so r = (x − 4) × 1250; protocol 1 of 0~20 mA
// divides by 32767, the other 0-based types by 32768.
constexpr std::array<SensorType, 20> kSensors{{
    {0x00, "PT100"},
    {0x01, "PT1000"},
    {0x10, "K"},
    {0x11, "J"},
    {0x12, "R"},
    {0x13, "S"},
    {0x14, "T"},
    {0x15, "E"},
    {0x16, "B"},
    {0x17, "N"},
    {0x20, "0~15MV", 0, 15, 1000, 32768},
    {0x22, "0~+100mV", 0, 100, 100, 32768},
    {0x26, "0~1V", 0, 1, 10000, 32768},
    {0x28, "0~2V", 0, 2, 10000, 32768},
    {0x2A, "0~5V", 0, 5, 10000, 32768},
    {0x2C, "1~5V", 1, 5, 12500, 0},
    {0x2D, "0~10V", 0, 10, 1000, 32768},
    {0x2F, "2~10V", 2, 10, 1250, 0},
    {0x40, "0~+20MA", 0, 20, 1000, 32767},
    {0x42, "+4~+20MA", 4, 20, 1250, 0},
}};

constexpr std::uint16_t kOpenCircuit = 65520;
constexpr std::uint16_t kShortCircuit = 65535;

const SensorType* find(std::uint8_t code) {
    for (const SensorType& s : kSensors)
        if (s.code == code)
            return &s;
    return nullptr;
}

std::uint16_t clamp16(double v, double top = 65535) {
    return static_cast<std::uint16_t>(std::clamp(std::round(v), 0.0, top));
}

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

AdReadings analogReadings(const SensorType& s, double x) {
    const double span = s.high - s.low;
    AdReadings r;
    r.protocol2 = clamp16((x - s.low) / span * 65535);
    // Live-zero types read the same in both protocols; the others centre on 32767,
    // e.g. 0~5V at 2.5 V: 32767 + 2.5 / 5 × 32768 = 49151.
    r.protocol1 = s.p1Half == 0 ? r.protocol2 : clamp16(32767 + x / s.high * s.p1Half);
    const double ch1 = std::round((x - s.low) * s.ch1Step);
    // A live-zero reading must never look like the open or short marker.
    r.ch1 = clamp16(ch1, s.low > 0 ? kOpenCircuit - 1 : 65535);
    r.ch1Wide = static_cast<std::int32_t>(std::clamp(ch1, -2147483648.0, 2147483647.0));
    return r;
}

AdReadings marker(std::uint16_t value) {
    return {value, value, value, value};
}

} // namespace

bool isSensorCode(std::uint8_t code) {
    return find(code) != nullptr;
}

bool isTemperatureSensor(std::uint8_t code) {
    return code <= 0x17 && find(code) != nullptr;
}

std::optional<std::uint8_t> sensorCodeByName(std::string_view name) {
    for (const SensorType& s : kSensors)
        if (sameName(s.name, name))
            return s.code;
    return std::nullopt;
}

AdReadings adReadings(std::uint8_t code, const SimInput& input, std::int16_t shownTenths,
                      bool broken) {
    const SensorType* s = find(code);
    if (s == nullptr || isTemperatureSensor(code))
        return marker(broken ? kShortCircuit : clamp16(shownTenths + 10000.0));
    switch (input.kind) {
    case SimInput::Kind::Open:
        return marker(kOpenCircuit);
    case SimInput::Kind::Short:
        return marker(kShortCircuit);
    case SimInput::Kind::Value:
        return analogReadings(*s, input.value);
    case SimInput::Kind::MidSpan:
        break;
    }
    return analogReadings(*s, (s->low + s->high) / 2);
}

} // namespace kt26::sim
