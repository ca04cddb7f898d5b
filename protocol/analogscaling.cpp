// SPDX-License-Identifier: MIT
#include "protocol/analogscaling.h"

#include "codec/numtext.h"
#include "protocol/protocoltexts.h"
#include "protocol/sensortable.h"

#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kt26 {

namespace {

// Turns a raw converter reading into two texts: the number itself and, for voltage and current
// sensor types, a scaled value with its unit. DecodeAnalog takes the reading out of a reply frame,
// writes the raw text to the field of that reply kind, then has showReading fill MAV for the
// sensor type selected on the panel. AnalogReadingText and AnalogRawText do the same conversions
// without a panel. The reply kind picks a table, the type code picks the row, and the row drives
// the formula; nothing is kept between calls.
constexpr std::int64_t kOpenCircuitRaw = 65520;
constexpr std::int64_t kShortCircuitRaw = 65535;
// 60000 itself is still shown as a number, since the test is "greater than". Both live-zero codes
// lie above it, so a 16-bit open circuit gives the error text as the raw reading and the
// open-circuit text in MAV.
constexpr std::int64_t kCh1Limit16 = 60000;
constexpr std::int64_t kCh1Limit32 = 300000;
constexpr double kClampLimit = 20.0;

// value = (r - offset) * factor / divisor + add. The product is 64-bit, so a 32-bit CH1
// reading such as 2147483647 * 16 is still exact.
struct Scale {
    std::uint8_t code;
    // Subtracted before scaling. With 32767, raw 0 under protocol 1 type 0x2D is -32767 * 10 /
    // 32768, about -9.9997 V, and raw 32767 is exactly 0.
    std::int64_t offset;
    std::int64_t factor;
    double divisor;
    // The live-zero floor, in the shown unit: CH1 type 0x42 at raw 10000 is 10000 * 16 / 20000 + 4
    // = 12 mA.
    double add;
    int decimals;
    std::string_view unit;
    bool liveZero; // CH1 only: 65520 open circuit, 65535 short circuit
    bool clamp;    // protocol 1, 0~20 mA: the shown number is held within -20..20
};

// clang-format off
constexpr std::array<Scale, 10> kCh1{{
    {0x20, 0,  1, 1000,  0, 3, "mV", false, false},
    {0x22, 0,  1, 100,   0, 2, "mV", false, false},
    {0x26, 0,  1, 10000, 0, 4, "V",  false, false},
    {0x28, 0,  1, 10000, 0, 4, "V",  false, false},
    {0x2A, 0,  1, 10000, 0, 4, "V",  false, false},
    {0x2C, 0,  4, 50000, 1, 4, "V",  true,  false},
    {0x2D, 0,  1, 1000,  0, 3, "V",  false, false},
    {0x2F, 0,  8, 10000, 2, 3, "V",  true,  false},
    {0x40, 0,  1, 1000,  0, 3, "mA", false, false},
    {0x42, 0, 16, 20000, 4, 3, "mA", true,  false},
}};

// Centred on 32767: minus full scale to plus full scale; the live-zero types span 0..65535.
constexpr std::array<Scale, 10> kProtocol1{{
    {0x20, 32767,  15, 32768, 0, 3, "mV", false, false},
    {0x22, 32767, 100, 32768, 0, 3, "mV", false, false},
    {0x26, 32767,   1, 32768, 0, 3, "V",  false, false},
    {0x28, 32767,   2, 32768, 0, 3, "V",  false, false},
    {0x2A, 32767,   5, 32768, 0, 3, "V",  false, false},
    {0x2C, 0,       4, 65535, 1, 3, "V",  false, false},
    {0x2D, 32767,  10, 32768, 0, 3, "V",  false, false},
    {0x2F, 0,       8, 65535, 2, 3, "V",  false, false},
    {0x40, 32767,  20, 32767, 0, 3, "mA", false, true},
    {0x42, 0,      16, 65535, 4, 3, "mA", false, false},
}};

// 0..65535 onto zero..full scale.
constexpr std::array<Scale, 10> kProtocol2{{
    {0x20, 0,  15, 65535, 0, 3, "mV", false, false},
    {0x22, 0, 100, 65535, 0, 3, "mV", false, false},
    {0x26, 0,   1, 65535, 0, 3, "V",  false, false},
    {0x28, 0,   2, 65535, 0, 3, "V",  false, false},
    {0x2A, 0,   5, 65535, 0, 3, "V",  false, false},
    {0x2C, 0,   4, 65535, 1, 3, "V",  false, false},
    {0x2D, 0,  10, 65535, 0, 3, "V",  false, false},
    {0x2F, 0,   8, 65535, 2, 3, "V",  false, false},
    {0x40, 0,  20, 65535, 0, 3, "mA", false, false},
    {0x42, 0,  16, 65535, 4, 3, "mA", false, false},
}};
// clang-format on

std::int64_t u16(const ByteFrame& b, std::size_t i) {
    // High byte first: 0x9C 0x40 is 40000. Nothing here checks the index, so the caller must have
    // checked the frame's length.
    return b[i] * 256 + b[i + 1];
}

std::int64_t s32(const ByteFrame& b, std::size_t i) {
    // Widened before shifting: as a plain int, a top byte of 0x80 or more would be shifted into
    // the sign bit.
    const std::uint32_t bits = (std::uint32_t{b[i]} << 24) | (std::uint32_t{b[i + 1]} << 16) |
                               (std::uint32_t{b[i + 2]} << 8) | std::uint32_t{b[i + 3]};
    // The sign is restored here, so FF FF FF FF reads as -1.
    return static_cast<std::int32_t>(bits);
}

const Scale* scaleFor(std::span<const Scale> table, std::uint8_t code) {
    for (const Scale& s : table) {
        if (s.code == code) {
            return &s;
        }
    }
    return nullptr;
}

// Reads back the number at the start of the shown text, as the clamp compares what is shown:
// raw 65535 is 20.0006 mA, shown as 20.001mA, which is above 20 and ends as 20.000mA.
std::string clamped(const std::string& shown, const Scale& s) {
    double n = 0;
    // Parsing stops at the unit, so "20.001mA" yields 20.001. If nothing parses, n stays 0 and the
    // text is returned as it came.
    std::from_chars(shown.data(), shown.data() + shown.size(), n);
    if (n > kClampLimit) {
        return FormatFixed(kClampLimit, s.decimals) + std::string(s.unit);
    }
    // A 16-bit reading does not get here: raw 0 is exactly -20. It matters for a smaller raw value
    // passed to AnalogReadingText.
    if (n < -kClampLimit) {
        return FormatFixed(-kClampLimit, s.decimals) + std::string(s.unit);
    }
    return shown;
}

std::string readingText(std::int64_t r, const Scale& s) {
    // The two codes are tested before scaling; otherwise 65520 under CH1 type 0x42 would show as
    // 56.416mA.
    if (s.liveZero && r == kOpenCircuitRaw) {
        return std::string(ProtocolTexts::kOpenCircuit);
    }
    if (s.liveZero && r == kShortCircuitRaw) {
        return std::string(ProtocolTexts::kShortCircuit);
    }
    const double value = static_cast<double>((r - s.offset) * s.factor) / s.divisor + s.add;
    std::string shown = FormatFixed(value, s.decimals) + std::string(s.unit);
    return s.clamp ? clamped(shown, s) : shown;
}

// Any kind other than the first two falls through to protocol 2, so callers must pass one of the
// three analog kinds.
std::span<const Scale> tableOf(ReplyKind replyKind) {
    if (replyKind == ReplyKind::Ch1Ad) {
        return kCh1;
    }
    return replyKind == ReplyKind::Ad16Protocol1 ? std::span<const Scale>(kProtocol1)
                                                 : std::span<const Scale>(kProtocol2);
}

// The type comes from the panel's list at the time of decoding, not from the reply. A selection
// without a type code leaves MAV untouched.
void showReading(ReplyKind replyKind, std::int64_t r, Panel& panel) {
    const auto code = SensorTypeCodeOf(panel.listIndex("sensor_type"));
    if (!code) {
        return;
    }
    // RTD and thermocouple types have no row: MAV keeps the "---" of the request.
    if (auto reading = AnalogReadingText(replyKind, r, *code)) {
        panel.setText("MAV", *reading);
    }
}

} // namespace

std::optional<std::string> AnalogReadingText(ReplyKind replyKind, std::int64_t raw,
                                             std::uint8_t typeCode) {
    if (const Scale* s = scaleFor(tableOf(replyKind), typeCode)) {
        return readingText(raw, *s);
    }
    return std::nullopt;
}

std::string AnalogRawText(ReplyKind replyKind, bool wide, std::int64_t raw) {
    // Protocol 1 and 2 readings may use the whole 16-bit range, so they have no limit and ignore
    // `wide`. The limit is an upper one; a negative 32-bit reading is shown as a number.
    const bool checked = replyKind == ReplyKind::Ch1Ad;
    const std::int64_t limit = wide ? kCh1Limit32 : kCh1Limit16;
    return checked && raw > limit ? std::string(ProtocolTexts::kError) : std::to_string(raw);
}

void DecodeAnalog(ReplyKind replyKind, const ByteFrame& replyBytes, Panel& panel) {
    const std::size_t size = replyBytes.size();
    if (replyKind == ReplyKind::Ch1Ad) {
        const bool wide = panel.checked("AD_High");
        // Three leading bytes plus four or two data bytes; the data starts at index 3.
        if (size < (wide ? 7U : 5U)) {
            return;
        }
        const std::int64_t r = wide ? s32(replyBytes, 3) : u16(replyBytes, 3);
        panel.setText("ADCH1", AnalogRawText(replyKind, wide, r));
        showReading(replyKind, r, panel);
        return;
    }
    // Other reply kinds are dropped here, which also keeps them from tableOf's fall-through to
    // protocol 2.
    if ((replyKind != ReplyKind::Ad16Protocol1 && replyKind != ReplyKind::Ad16Protocol2) ||
        size < 5) {
        return;
    }
    const std::int64_t r = u16(replyBytes, 3);
    const bool first = replyKind == ReplyKind::Ad16Protocol1;
    panel.setText(first ? "CH_data16Bit" : "CH_data16BitX2", AnalogRawText(replyKind, false, r));
    showReading(replyKind, r, panel);
}

} // namespace kt26
