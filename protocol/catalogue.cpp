// SPDX-License-Identifier: MIT
#include "protocol/catalogue.h"

#include "codec/numtext.h"
#include "protocol/analogscaling.h"
#include "protocol/modulelists.h"
#include "protocol/protocoltexts.h"
#include "protocol/sensoraliases.h"
#include "protocol/sensortable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace kt26::catalogue {

namespace {

// Describes the module's registers as one constant table and derives from it the request frames,
// the parsing of typed values and the decoding of replies. To write, a caller finds a row, gets a
// register word or a reason for refusal from ParseValue, and passes the word to WriteRequest. To
// read, it sends ReadRequest, waits for ReadReplyLength bytes, then passes the reply through
// RawOfReply and the result through Decode. The restart and reset commands are rows too, but their
// values come from the caller's keys instead of ParseValue. No state is kept between calls.
constexpr std::int32_t kTemperatureError = -2048;

// Choices in the order of their lists, so a code is its position.
template <std::size_t N>
constexpr std::array<Choice, N> namedChoices(const std::array<std::string_view, N>& names,
                                             const std::array<std::string_view, N>& aliases) {
    std::array<Choice, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        // The position becomes the value written to the module, so reordering a name list changes
        // what is sent. An empty alias marks an unused slot, which parseChoice skips.
        out[i] = {names[i], static_cast<std::uint16_t>(i), {aliases[i], {}}};
    }
    return out;
}

constexpr std::array<Choice, kModuleRates.size()> rateChoices() {
    std::array<Choice, kModuleRates.size()> out{};
    for (std::size_t i = 0; i < kModuleRates.size(); ++i) {
        // 43000 is shown but never set: the PC side could not follow the module there.
        out[i] = {
            kModuleRates[i].text, static_cast<std::uint16_t>(i), {}, i != kUnsupportedRateCode};
    }
    return out;
}
constexpr auto kBaudRates = rateChoices();

// The command line's older spellings are still read: "1" and "2" for the stop bits,
// "protocol1" and "1" for the auto-send protocol (lower-case names match any case).
constexpr auto kStopBits = namedChoices(kStopBitNames, {"1", "", "2"});
constexpr auto kParities = namedChoices(kParityNames, {"", "", ""});
constexpr std::array<Choice, 2> kSwitch{{{"off", 0, {"0", {}}}, {"on", 1, {"1", {}}}}};
constexpr std::array<Choice, 2> kProtocols{{{kAutoSendProtocolNames[0], 0, {"protocol1", "1"}},
                                            {kAutoSendProtocolNames[1], 1, {"protocol2", "2"}}}};

constexpr std::array<Choice, kSensorTypes.size()> sensorChoices() {
    std::array<Choice, kSensorTypes.size()> out{};
    for (std::size_t i = 0; i < kSensorTypes.size(); ++i) {
        // Here the code comes from the sensor table, not from the position as in the other lists.
        out[i] = {kSensorTypes[i].text, kSensorTypes[i].code, {}};
    }
    return out;
}
constexpr auto kSensors = sensorChoices();

// Limits of Tenths rows are held in tenths, like the register: the full signed range stands for
// -3276.8 to 3276.7, and the offset row's -128 to 127 for -12.8 to 12.7.
constexpr std::int32_t kS16Min = std::numeric_limits<std::int16_t>::min();
constexpr std::int32_t kS16Max = std::numeric_limits<std::int16_t>::max();

using T = Type;
using A = Analog;
constexpr std::span<const Choice> kNone{};

// clang-format off
const std::array<Entry, 20> kEntries{{
    {"temperature", "real-time temperature", T::Tenths, 0x000A, kReadHolding, 1, false, "°C", 0, 0, kNone, A::None, true},
    {"module_temperature", "temperature of the module itself", T::Tenths, 0x0005, kReadHolding, 1, false, "°C", 0, 0, kNone, A::None, true},
    {"station_address", "station address (used after a restart)", T::Unsigned, 0x0001, kReadHolding, 1, true, "", 1, 247, kNone, A::None, false},
    {"baud_rate", "module line rate (used after a restart)", T::Choice, 0x0003, kReadHolding, 1, true, "bit/s", 0, 0, kBaudRates, A::None, false},
    {"stop_bits", "module stop bits (used after a restart)", T::Choice, 0x0008, kReadHolding, 1, true, "", 0, 0, kStopBits, A::None, false},
    {"parity", "module parity (used after a restart)", T::Choice, 0x0009, kReadHolding, 1, true, "", 0, 0, kParities, A::None, false},
    {"sensor_type", "input type", T::Choice, 0x0007, kReadHolding, 1, true, "", 0, 0, kSensors, A::None, false},
    {"offset", "temperature offset", T::Tenths, 0x0004, kReadHolding, 1, true, "°C", -128, 127, kNone, A::None, false},
    {"upper_limit", "upper limit of the physical quantity", T::Tenths, 0x003C, kReadHolding, 1, true, "", kS16Min, kS16Max, kNone, A::None, false},
    {"lower_limit", "lower limit of the physical quantity", T::Tenths, 0x0050, kReadHolding, 1, true, "", kS16Min, kS16Max, kNone, A::None, false},
    // Write only: a read of this register gives the temperature.
    {"auto_send", "automatic sending on or off", T::Choice, 0x000A, 0, 1, true, "", 0, 0, kSwitch, A::None, false},
    {"auto_send_interval", "automatic sending interval", T::Unsigned, 0x000B, kReadHolding, 1, true, "x 0.1 s", 1, 65535, kNone, A::None, false},
    {"auto_send_protocol", "layout of the automatically sent frames", T::Choice, 0x000C, kReadHolding, 1, true, "", 0, 0, kProtocols, A::None, false},
    {"hardware_id", "hardware random ID", T::Id, 0x0021, kReadHolding, 1, false, "", 0, 0, kNone, A::None, false},
    {"ch1_ad", "CH1 AD value, 16-bit", T::Analog, 0x0190, kReadHolding, 1, false, "", 0, 0, kNone, A::Ch1, false},
    {"ch1_ad32", "CH1 AD value, 32-bit", T::Analog, 0x0334, kReadHolding, 2, false, "", 0, 0, kNone, A::Ch1Wide, false},
    {"ad_protocol1", "16-bit AD value, protocol 1", T::Analog, 0x0000, kReadHolding, 1, false, "", 0, 0, kNone, A::Protocol1, false},
    {"ad_protocol2", "16-bit AD value, protocol 2", T::Analog, 0x0000, kReadInput, 1, false, "", 0, 0, kNone, A::Protocol2, false},
    {"restart", "restart the module: it takes its stored line settings", T::Command, 0x0025, 0, 1, true, "", 0, 0, kNone, A::None, false},
    {"reset", "reset the line settings to station 1, 9600 8N1 (first 2 s after power-up)", T::Command, 0x0109, 0, 1, true, "", 0, 0, kNone, A::None, false},
}};
// clang-format on

constexpr std::size_t kRestartIndex = kEntries.size() - 2;
// Both commands are found by counting from the end of the table, so restart and reset must stay
// its last two rows, in that order. A row added after them would make CommandEntry return the
// wrong register.
constexpr std::size_t kResetIndex = kEntries.size() - 1;

// Folds A to Z alone, whatever the locale; the bytes of non-ASCII names must match exactly.
bool sameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // The search from the end must succeed, because a character that is not blank was found above.
    // The result still points into the caller's text.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string tenthsText(std::int64_t tenths) {
    return FormatSingle(static_cast<float>(tenths) / 10.0F);
}

// CH1 has one reply kind for both widths, so Decode passes the width on separately. None lands
// there too, but Decode asks for rows of type Analog, and those in the table name a real kind.
ReplyKind replyKindOf(Analog analog) {
    switch (analog) {
    case Analog::Protocol1:
        return ReplyKind::Ad16Protocol1;
    case Analog::Protocol2:
        return ReplyKind::Ad16Protocol2;
    case Analog::Ch1:
    case Analog::Ch1Wide:
    case Analog::None:
        break;
    }
    return ReplyKind::Ch1Ad;
}

// The choice a list register selects, as the window's list does: by its low byte. Rate code
// 8 stays 43000: the window's bt list turns it into 9600 because the PC side cannot be set
// to 43000, but the module is at 43000, and a reading says what the module has.
const Choice* choiceOfRegister(const Entry& entry, std::int64_t reg) {
    const std::uint8_t code = ListCode(reg);
    for (const Choice& c : entry.choices) {
        if (c.code == code) {
            return &c;
        }
    }
    return nullptr;
}

// Gives messages the form `name: "text" why`. Empty text leaves out the quotes, so the reason
// follows the name directly.
std::string prefixed(const Entry& entry, std::string_view text, std::string_view why) {
    std::string out(entry.name);
    out += ": ";
    if (!text.empty()) {
        out += '"';
        out += text;
        out += "\" ";
    }
    out += why;
    return out;
}

Parsed parseChoice(const Entry& entry, std::string_view text) {
    for (const Choice& c : entry.choices) {
        const auto isAlias = [&](std::string_view alias) {
            // Without the test for an empty alias, empty input would match the first choice with
            // an unused slot, and an empty parity would be taken as the first one.
            return !alias.empty() && sameNoCase(text, alias);
        };
        if (sameNoCase(text, c.name) || std::any_of(c.aliases.begin(), c.aliases.end(), isAlias)) {
            // Tested after the match, so a known but unusable rate gets its own reason instead of
            // "is not one of".
            if (!c.writable) {
                return {
                    std::nullopt,
                    prefixed(entry, text, "can be read but not set: the PC side cannot use it")};
            }
            return {c.code, {}};
        }
    }
    return {std::nullopt, prefixed(entry, text, "is not one of " + AllowedText(entry))};
}

Parsed parseUnsigned(const Entry& entry, std::string_view text) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be digits: "12x" stops early, and "+5" is not accepted by from_chars.
    // The minus sign is tested separately because "-0" would otherwise pass as 0. A number too
    // large for 64 bits also ends here, with the "not a whole number" message.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        text.front() == '-') {
        return {std::nullopt,
                prefixed(entry, text, "is not a whole number; allowed " + AllowedText(entry))};
    }
    if (v < entry.min || v > entry.max) {
        return {std::nullopt,
                prefixed(entry, text, "is out of range; allowed " + AllowedText(entry))};
    }
    // The Unsigned rows have limits of at most 65535, so the cast loses nothing. A row with a
    // larger maximum would wrap here.
    return {static_cast<std::uint16_t>(v), {}};
}

// The number of a tenths text as the module can keep it: the tenths toward zero and whether
// anything was cut off ("-12.85" is -128 with a rest, "1.20" is 12 without).
struct Tenths {
    std::int64_t value = 0;
    bool rest = false;
    // Kept apart from the value, because "-0.05" cuts to 0, which has no sign.
    bool negative = false;
};

std::optional<Tenths> readTenths(std::string_view text) {
    const auto rounded = ReadRounded(text, 1); // checks the form and the magnitude
    if (!rounded) {
        return std::nullopt;
    }
    const auto point = text.find('.');
    std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    // Trailing zeros do not count as extra decimals, so "1.20" leaves "2". For an empty or
    // all-zero fraction npos + 1 wraps to 0, which leaves an empty string.
    fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
    const bool negative = text.starts_with('-');
    // With at most one decimal left, rounding to tenths changed nothing, so the rounded value is
    // exact.
    if (fraction.size() <= 1) {
        return Tenths{*rounded, false, negative};
    }
    // Cut after the first decimal instead of rounding.
    const auto cut = ReadRounded(text.substr(0, point + 2), 1);
    // "1.28" is cut to "1.2", which is 12 with a rest, where rounding would give 13. The cut value
    // lets parseTenths compare with the limits before it refuses the extra digits.
    return Tenths{cut.value_or(*rounded), true, negative};
}

Parsed parseTenths(const Entry& entry, std::string_view text) {
    const auto v = readTenths(text);
    if (!v) {
        return {std::nullopt,
                prefixed(entry, text, "is not a number; allowed " + AllowedText(entry))};
    }
    // The range holds for the value as given: 12.75 is past 12.7 although 12.7 is not.
    const bool below = v->value < entry.min || (v->value == entry.min && v->rest && v->negative);
    const bool above = v->value > entry.max || (v->value == entry.max && v->rest && !v->negative);
    // The range is judged before the decimals. For the offset, -12.85 is -128 with a rest and so
    // out of range, while 12.65 lies inside and is refused below for its second decimal.
    if (below || above) {
        return {std::nullopt,
                prefixed(entry, text, "is out of range; allowed " + AllowedText(entry))};
    }
    if (v->rest) {
        return {std::nullopt, std::string(entry.name) + ": " + std::string(text) +
                                  " has more decimals than the module keeps (0.1)"};
    }
    // Negative values go out in two's complement: -128 becomes 0xFF80. The writable Tenths rows
    // have limits within 16 signed bits, so the inner cast is exact.
    return {static_cast<std::uint16_t>(static_cast<std::int16_t>(v->value)), {}};
}

} // namespace

std::span<const Entry> Entries() {
    return kEntries;
}

// Names must match exactly, upper and lower case included, unlike the choices in parseChoice. An
// unknown name gives null; a found row lives in the constant table, so the pointer stays valid.
const Entry* Find(std::string_view name) {
    for (const Entry& e : kEntries) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

const Entry& CommandEntry(Command command) {
    return kEntries[command == Command::Restart ? kRestartIndex : kResetIndex];
}

// ParseValue refuses the command rows, so the value for them is taken from the keys the caller
// holds.
std::uint16_t CommandKey(Command command, const ModuleKeys& keys) {
    return command == Command::Restart ? keys.restartKey : keys.resetKey;
}

namespace {

ByteFrame withCrc(ByteFrame f) {
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;
    // The checksum covers the frame before the two bytes are appended. Its low byte goes first, as
    // Modbus RTU wants, whereas registers and values go high byte first.
    GetCRC(f, f.size(), lo, hi);
    f.push_back(lo);
    f.push_back(hi);
    return f;
}

std::uint8_t hiByte(std::uint16_t v) {
    return static_cast<std::uint8_t>(v >> 8);
}
std::uint8_t loByte(std::uint16_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}

} // namespace

// Meant for rows whose readFunction is not 0. auto_send and the two commands have 0 there, and
// this function does not check it.
ByteFrame ReadRequest(const Entry& entry, std::uint8_t station) {
    return withCrc({station, entry.readFunction, hiByte(entry.reg), loByte(entry.reg),
                    hiByte(entry.count), loByte(entry.count)});
}

// Writes a single register whatever entry.count says, which fits the table: its writable rows have
// a count of 1. Neither `writable` nor the value's range is checked here; that is ParseValue's
// work.
ByteFrame WriteRequest(const Entry& entry, std::uint8_t station, std::uint16_t value) {
    return withCrc({station, kWriteSingle, hiByte(entry.reg), loByte(entry.reg), hiByte(value),
                    loByte(value)});
}

std::size_t ReadReplyLength(const Entry& entry) {
    // Station, function, byte count and two checksum bytes make 5, plus two bytes a register: 7
    // for most rows, 9 for ch1_ad32.
    return 5U + 2U * entry.count;
}

Parsed ParseValue(const Entry& entry, std::string_view text) {
    text = trim(text);
    // Blanks are gone before the alias lookup, and text that is no alias goes on unchanged to be
    // compared with the list's own names.
    text = entry.name == "sensor_type" ? SensorTypeOfAlias(text).value_or(text) : text;
    // Must come before the switch: temperature is a Tenths row with limits 0 and 0, and would
    // otherwise be parsed as if it could be set.
    if (!entry.writable || entry.type == Type::Command) {
        return {std::nullopt, std::string(entry.name) + ": cannot be set"};
    }
    switch (entry.type) {
    case Type::Choice:
        return parseChoice(entry, text);
    case Type::Unsigned:
        return parseUnsigned(entry, text);
    case Type::Tenths:
        return parseTenths(entry, text);
    case Type::Id:
    case Type::Analog:
    case Type::Command:
        break;
    }
    return {std::nullopt, std::string(entry.name) + ": cannot be set"};
}

std::string AllowedText(const Entry& entry) {
    switch (entry.type) {
    case Type::Choice: {
        std::string out;
        for (const Choice& c : entry.choices) {
            // Left out so that the message offers just what parseChoice accepts.
            if (!c.writable) {
                continue;
            }
            if (!out.empty()) {
                out += ", ";
            }
            out += c.name;
        }
        return out;
    }
    case Type::Unsigned:
        return std::to_string(entry.min) + " to " + std::to_string(entry.max);
    case Type::Tenths:
        return tenthsText(entry.min) + " to " + tenthsText(entry.max);
    case Type::Id:
    case Type::Analog:
    case Type::Command:
        break;
    }
    return {};
}

std::string_view StatusName(Status status) {
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::SensorError:
        return "sensor_error";
    case Status::OverLimit:
        return "over_limit";
    case Status::UnknownCode:
        return "unknown_code";
    case Status::OpenCircuit:
        return "open_circuit";
    case Status::ShortCircuit:
        return "short_circuit";
    }
    // For a value that none of the cases names. With no default in the switch, a compiler can warn
    // when a new status has no text.
    return "ok";
}

// Reads from byte 3 without checking the length, so the reply must already hold the
// ReadReplyLength bytes of the same entry.
std::int64_t RawOfReply(const Entry& entry, const ByteFrame& reply) {
    if (entry.count == 2) {
        const std::uint32_t bits = (std::uint32_t{reply[3]} << 24) |
                                   (std::uint32_t{reply[4]} << 16) |
                                   (std::uint32_t{reply[5]} << 8) | std::uint32_t{reply[6]};
        // The two-register form is signed, the same reading as DecodeAnalog makes of a 32-bit CH1
        // reply.
        return static_cast<std::int32_t>(bits);
    }
    const auto u = static_cast<std::uint16_t>((reply[3] << 8) | reply[4]);
    switch (entry.type) {
    case Type::Tenths:
        // Sign restored: 0xFF80 is -128, and 0xF800 is -2048, the value Decode compares with the
        // temperature error.
        return std::int64_t{static_cast<std::int16_t>(u)};
    case Type::Choice:
        return ListCode(u);
    case Type::Unsigned:
    case Type::Id:
    case Type::Analog:
    case Type::Command:
        break;
    }
    // The remaining types stay unsigned, so a full-scale AD reading is 65535 and not -1.
    return std::int64_t{u};
}

// The sensor code matters for Analog rows alone; without it they get their raw text but no scaled
// reading. Where a result stands for no usable number, `number` is left unset.
Reading Decode(const Entry& entry, std::int64_t raw, std::optional<std::uint8_t> sensorCode) {
    Reading r;
    r.raw = raw;
    switch (entry.type) {
    case Type::Tenths:
        // The flag is needed because -2048 is an ordinary value elsewhere: in upper_limit it means
        // -204.8.
        if (entry.errorValue && raw == kTemperatureError) {
            r.text = ProtocolTexts::kError;
            r.status = Status::SensorError;
        } else {
            r.text = tenthsText(raw);
            // Divided as a double instead of reusing the text's single-precision value, which for
            // 253 would widen to about 25.2999992.
            r.number = static_cast<double>(raw) / 10.0;
        }
        break;
    case Type::Unsigned:
        r.text = std::to_string(raw);
        r.number = static_cast<double>(raw);
        break;
    case Type::Id:
        r.text = HardwareIdText(static_cast<std::uint16_t>(raw));
        r.number = static_cast<double>(raw);
        break;
    case Type::Choice:
        if (const Choice* c = choiceOfRegister(entry, raw)) {
            r.text = c->name;
        } else {
            r.text = "0x" + HexByte(raw >> 8) + HexByte(raw);
            r.status = Status::UnknownCode;
        }
        break;
    case Type::Analog: {
        const ReplyKind kind = replyKindOf(entry.analog);
        r.text = AnalogRawText(kind, entry.analog == Analog::Ch1Wide, raw);
        // The error text is how AnalogRawText reports a reading past the CH1 limit, so the
        // comparison with it stands in for a second limit check.
        if (r.text == ProtocolTexts::kError) {
            r.status = Status::OverLimit;
        } else {
            r.number = static_cast<double>(raw);
        }
        if (sensorCode) {
            r.scaled = AnalogReadingText(kind, raw, *sensorCode);
        }
        // Placed after the limit check so that the more precise status wins: CH1 raw 65520 under
        // type 0x42 is first over_limit, then open_circuit. An empty `scaled` equals neither text
        // and leaves the status alone.
        if (r.scaled == ProtocolTexts::kOpenCircuit) {
            r.status = Status::OpenCircuit;
        } else if (r.scaled == ProtocolTexts::kShortCircuit) {
            r.status = Status::ShortCircuit;
        }
        break;
    }
    case Type::Command:
        r.text = std::to_string(raw);
        break;
    }
    return r;
}

std::string HardwareIdText(std::uint16_t id) {
    return "0x" + HexByte(id >> 8) + HexByte(id);
}

std::string ValueText(const Entry& entry, std::uint16_t value) {
    // Takes a register word such as ParseValue returns, so the sign has to be restored for tenths:
    // 0xFF80 shows as -12.8, not 6540.8.
    const std::int64_t raw = entry.type == Type::Tenths
                                 ? std::int64_t{static_cast<std::int16_t>(value)}
                                 : std::int64_t{value};
    return Decode(entry, raw).text;
}

} // namespace kt26::catalogue
