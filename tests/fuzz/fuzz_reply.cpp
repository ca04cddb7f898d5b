// SPDX-License-Identifier: MIT
// Reply decoding: CheckCRC and ProcessReply for every reply kind, with AD_High off and on.
// Input byte 0: bits 0-4 pick PendingReply from kKinds, bit 5 checks AD_High, bit 6 appends a
// correct CRC (so the decoding paths are reached), bit 7 selects the sensor_type entry given by
// byte 1 (the scaling of AD readings depends on it). The rest is the frame.
//
// Checked: a frame is accepted exactly when its CRC is good; a rejected frame, an exception
// reply or a frame too short for its kind changes nothing; an accepted one changes only its
// kind's controls, to the values its bytes give; list indexes stay in range; every text is
// valid UTF-8; decoding the same frame twice gives the same window. The frame is its own exact
// allocation, so any read past its end is caught by ASan.

#include "protocol/protocol.h"
#include "testing/memorypanel.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzreference.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using kt26::ByteFrame;
using kt26::MemoryPanel;

namespace {

// The index is (mode & 0x1F) % 22, so values 0 to 21 pick an entry directly and 22 to 31 wrap
// round to the first ten (-1 to 8). Changing the length remaps saved inputs.
constexpr std::array<std::int32_t, 22> kKinds = {-1, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                 10, 14, 15, 31, 36, 37, 50, 51, 60, 61, 99};
constexpr std::uint8_t kAdHighBit = 0x20;
constexpr std::uint8_t kAppendCrcBit = 0x40;
constexpr std::uint8_t kSensorBit = 0x80;
// Holds characters no decoded number may contain, so a text the decoder should have written but
// left alone fails the later checks.
constexpr std::string_view kOld = "~old~";
constexpr std::string_view kError = "错误";

struct Input {
    std::int32_t kind = 0;
    bool adHigh = false;
    int sensorIndex = -1;
    ByteFrame frame;
};

// Reads data[0] unconditionally, so size must be at least 1; the entry point returns early on
// empty input. For example, mode 0x50 gives index 16, kind 37, with AD_High off, no sensor byte
// and a CRC appended.
Input readInput(const std::uint8_t* data, std::size_t size) {
    Input in;
    const std::uint8_t mode = data[0];
    std::size_t at = 1;
    in.kind = kKinds[(mode & 0x1FU) % kKinds.size()];
    in.adHigh = (mode & kAdHighBit) != 0;
    // With the mode byte alone there is no sensor byte to take, and the index stays -1, no
    // selection.
    if ((mode & kSensorBit) != 0 && at < size) {
        in.sensorIndex = data[at++] % 21 - 1; // -1 .. 19
    }
    std::vector<std::uint8_t> bytes(data + at, data + size);
    if ((mode & kAppendCrcBit) != 0) {
        const std::uint16_t crc = kt26::fuzz::referenceCrc(bytes.data(), bytes.size());
        // Low byte first, the order crcGood expects: a CRC of 0x1234 ends the frame with 34 12.
        bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    // The push_back calls may leave spare capacity in `bytes`; building the frame from the range
    // gives it storage of its own without that slack.
    in.frame = ByteFrame(bytes.begin(), bytes.end()); // capacity == size
    return in;
}

void preparePanel(MemoryPanel& panel, const Input& in) {
    // Walks a copy of the controls, since setText writes to the panel during the loop. Binding to
    // a member of the temporary keeps the whole copy alive until the loop ends.
    for (const auto& [name, text] : MemoryPanel::Controls(panel.controls()).texts) {
        panel.setText(name, kOld);
    }
    panel.setChecked("AD_High", in.adHigh);
    panel.setListIndex("sensor_type", in.sensorIndex);
}

// Controls a reply of this kind may change.
std::vector<std::string_view> changeableBy(std::int32_t kind) {
    switch (kind) {
    case 2:
        return {"TC"};
    case 3:
        return {"Module_T"};
    case 5:
        return {"autosenden"};
    case 6:
        return {"protocol"};
    case 7:
        return {"SNEDTIME"};
    case 8:
        return {"random_ID"};
    case 9:
        return {"fhGPRSaddr"};
    case 10:
        return {"bt"};
    case 14:
        return {"Conversion_H"};
    case 15:
        return {"Conversion_L"};
    case 31:
        return {"tadjust"};
    case 36:
        return {"sensor_type"};
    case 37:
        return {"ADCH1", "MAV"};
    case 60:
        return {"CH_data16Bit", "MAV"};
    case 61:
        return {"CH_data16BitX2", "MAV"};
    case 50:
        return {"usart_stop"};
    case 51:
        return {"usart_PS"};
    default:
        // Kinds -1, 0, 1, 4 and 99 end here: even an accepted frame must leave every control as it
        // was. Kind 4 shows its result as a message instead.
        return {};
    }
}

// One more than the highest byte index the kind's checks read: b[4] in general, b[5] for kind 4,
// b[6] for the 32-bit form of kind 37. The CRC counts towards the length, so in a 5-byte frame
// b[3] and b[4] are the CRC itself.
std::size_t shortestFor(std::int32_t kind, bool adHigh) {
    if (kind == 4) {
        return 6;
    }
    return kind == 37 && adHigh ? 7 : 5;
}

MemoryPanel::Controls withChangesAllowed(MemoryPanel::Controls before,
                                         const MemoryPanel::Controls& after, std::int32_t kind) {
    // Copies only the permitted controls from `after` into the old state. The caller then compares
    // whole windows, so a change to any other control shows up as a difference; whether the
    // permitted values are right is left to checkDecoded.
    for (const std::string_view name : changeableBy(kind)) {
        const std::string key(name);
        if (before.texts.count(key) != 0) {
            before.texts[key] = after.texts.at(key);
        } else if (before.lists.count(key) != 0) {
            before.lists[key] = after.lists.at(key);
        } else {
            before.fills[key] = after.fills.at(key);
        }
    }
    return before;
}

// Big-endian two's complement, for frames of at least 5 bytes: F8 00 gives -2048 and FF 9C gives
// -100, where u16 reads 63488 and 65436.
int s16(const ByteFrame& b) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[3] << 8 | b[4]));
}

int u16(const ByteFrame& b) {
    return b[3] * 256 + b[4];
}

// At most seven significant digits, no exponent, no trailing zeros, and the value in tenths.
void checkTenthsText(const std::string& text, int tenths) {
    // For -100 tenths the text must be "-10", for 235 "23.5". Leaving letters out of the allowed
    // set also rules out exponents, "inf" and "nan".
    FUZZ_CHECK(text.find_first_not_of("-.0123456789") == std::string::npos);
    if (text.find('.') != std::string::npos) {
        FUZZ_CHECK(text.back() != '0' && text.back() != '.');
    }
    FUZZ_CHECK(text != "-0");
    double shown = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), shown);
    // The parse must reach the end of the text, so a stray sign or second point inside it fails,
    // and so does an empty text.
    FUZZ_CHECK(ec == std::errc{} && end == text.data() + text.size());
    // Most tenths have no exact binary form, so a small tolerance is needed; it is far below one
    // tenth-step and cannot hide a wrong digit.
    FUZZ_CHECK(std::fabs(shown * 10.0 - tenths) < 1e-3);
}

// "12.345mV", "-0.500V", "20.000mA", or the open/short circuit words.
void checkReadingText(const std::string& text) {
    if (text == "开路" || text == "短路") {
        return;
    }
    std::string_view number = text;
    bool unitFound = false;
    // "V" has to come last: "12.345mV" also ends in "V", and stripping only that would leave
    // "12.345m", which does not parse to its end.
    for (const std::string_view unit : {"mV", "mA", "V"}) {
        if (number.size() > unit.size() && number.ends_with(unit)) {
            number.remove_suffix(unit.size());
            unitFound = true;
            break;
        }
    }
    FUZZ_CHECK(unitFound);
    const auto point = number.find('.');
    FUZZ_CHECK(point != std::string_view::npos && point + 1 < number.size());
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    FUZZ_CHECK(ec == std::errc{} && end == number.data() + number.size());
    FUZZ_CHECK(std::isfinite(value));
}

void checkSelection(const MemoryPanel& panel, std::string_view list, int entry) {
    const int count = panel.listCount(list);
    // A code past the end of the list must clear the selection, not stop at the last entry: with 4
    // entries, code 7 gives -1.
    FUZZ_CHECK(panel.listIndex(list) == (entry < count ? entry : -1));
}

void checkSensorType(const MemoryPanel& panel, std::uint8_t code) {
    const int index = panel.listIndex("sensor_type");
    bool known = false;
    // Searches the forward mapping for the code instead of keeping a second table here. A known
    // code must then select an entry that maps back to it, and an unknown one must leave nothing
    // selected.
    for (std::uint8_t i = 0; i < 20; ++i) {
        std::uint8_t c = 0xFF;
        kt26::ListIndex_to_type(i, c);
        known = known || c == code;
    }
    if (!known) {
        FUZZ_CHECK(index == -1);
        return;
    }
    FUZZ_CHECK(index >= 0 && index < 20);
    std::uint8_t back = 0xFF;
    kt26::ListIndex_to_type(static_cast<std::uint8_t>(index), back);
    FUZZ_CHECK(back == code);
}

void checkAnalog(const MemoryPanel& panel, const Input& in, const std::string& oldMav) {
    const ByteFrame& b = in.frame;
    if (in.kind == 37) {
        // With AD_High the value is a signed 32-bit big-endian number (FF FF FF FE is -2),
        // otherwise an unsigned 16-bit one. Each byte is widened before the shift so that b[3] <<
        // 24 does not run into the sign bit of an int.
        const long long raw = in.adHigh ? static_cast<std::int32_t>(std::uint32_t{b[3]} << 24 |
                                                                    std::uint32_t{b[4]} << 16 |
                                                                    std::uint32_t{b[5]} << 8 | b[6])
                                        : u16(b);
        const std::string shown = panel.text("ADCH1");
        // Either the number or the error word passes; which raw values count as errors is not
        // pinned down here.
        FUZZ_CHECK(shown == kError || shown == std::to_string(raw));
    } else {
        const std::string field = in.kind == 60 ? "CH_data16Bit" : "CH_data16BitX2";
        FUZZ_CHECK(panel.text(field) == std::to_string(u16(b)));
    }
    // Only the voltage and current types (entries 10..19) have a reading.
    const std::string mav = panel.text("MAV");
    // Includes -1, no sensor selected. MAV must then still hold the text it had before the reply;
    // for the other entries only the form of the reading is checked, not its value.
    if (in.sensorIndex < 10) {
        FUZZ_CHECK(mav == oldMav);
    } else {
        checkReadingText(mav);
    }
}

void checkDecoded(const MemoryPanel& panel, const Input& in, const std::string& oldMav) {
    const ByteFrame& b = in.frame;
    switch (in.kind) {
    case 2:
    case 3: {
        const std::string shown = panel.text(in.kind == 2 ? "TC" : "Module_T");
        // Only these two kinds treat -2048 (F8 00) as an error mark. For kinds 14, 15 and 31 the
        // same bytes are an ordinary value and must read "-204.8".
        if (s16(b) == -2048) {
            FUZZ_CHECK(shown == kError);
        } else {
            checkTenthsText(shown, s16(b));
        }
        break;
    }
    case 14:
    case 15:
    case 31:
        checkTenthsText(panel.text(in.kind == 14   ? "Conversion_H"
                                   : in.kind == 15 ? "Conversion_L"
                                                   : "tadjust"),
                        s16(b));
        break;
    case 5:
        // The whole low byte scales the colour, not just 0 or 1: a byte of 2 must give 510.
        FUZZ_CHECK(panel.fillColour("autosenden") == std::uint32_t{b[4]} * 255U);
        break;
    case 6:
        checkSelection(panel, "protocol", b[4]);
        break;
    case 50:
        checkSelection(panel, "usart_stop", b[4]);
        break;
    case 51:
        checkSelection(panel, "usart_PS", b[4]);
        break;
    case 10:
        // Code 8 ("43000", unusable on the PC side) is shown as "9600".
        checkSelection(panel, "bt", b[4] == 8 ? 5 : b[4]);
        break;
    case 7: {
        const std::string shown = panel.text("SNEDTIME");
        // Accepts the full word or its low byte alone: 01 2C may show as "300" or "44".
        FUZZ_CHECK(shown == std::to_string(u16(b)) || shown == std::to_string(b[4]));
        break;
    }
    case 8:
        FUZZ_CHECK(panel.text("random_ID") == std::to_string(u16(b)));
        break;
    case 9:
        FUZZ_CHECK(panel.text("fhGPRSaddr") == std::to_string(u16(b)));
        break;
    case 36:
        checkSensorType(panel, b[4]);
        break;
    case 37:
    case 60:
    case 61:
        checkAnalog(panel, in, oldMav);
        break;
    default:
        break;
    }
}

// Runs after the first decode whatever the verdict, so it must hold for rejected frames too. An
// index of -1 is a valid state, no selection.
void checkPanelSane(const MemoryPanel& panel) {
    for (const auto& [name, text] : panel.controls().texts) {
        FUZZ_CHECK(kt26::fuzz::isValidUtf8(text));
    }
    for (const auto& [name, list] : panel.controls().lists) {
        FUZZ_CHECK(list.index >= -1 && list.index < list.count);
    }
    for (const auto& message : panel.messages()) {
        FUZZ_CHECK(kt26::fuzz::isValidUtf8(message.text));
    }
}

bool crcGood(const ByteFrame& b) {
    // Keeps size() - 2 from wrapping below zero and refuses a frame that is nothing but a CRC,
    // such as an empty input with one appended.
    if (b.size() < 3) {
        return false;
    }
    const std::uint16_t crc = kt26::fuzz::referenceCrc(b.data(), b.size() - 2);
    return b[b.size() - 2] == (crc & 0xFF) && b[b.size() - 1] == (crc >> 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const Input in = readInput(data, size);
    const ByteFrame& b = in.frame;
    MemoryPanel panel;
    preparePanel(panel, in);
    // Taken after preparePanel and before ProcessReply, so the later comparisons see only what the
    // reply changed.
    const MemoryPanel::Controls before = panel.controls();

    kt26::Protocol protocol;
    protocol.PendingReply = kt26::ReplyKind{in.kind};
    const bool good = crcGood(b);
    FUZZ_CHECK(kt26::CheckCRC(b) == good);
    const kt26::ReplyResult result = protocol.ProcessReply(b, panel);
    // Decoding must not use up the pending kind; the second ProcessReply at the end relies on it
    // still being set.
    FUZZ_CHECK(protocol.PendingReply == kt26::ReplyKind{in.kind});
    // Acceptance depends on the CRC alone: exception replies and frames too short for their kind
    // are accepted as well, yet change nothing.
    FUZZ_CHECK(result.accepted == good);
    checkPanelSane(panel);

    // Five bytes is a whole exception reply: station, function with 0x80 set, code and two CRC
    // bytes. A shorter frame with that bit set must give no exception code.
    const bool exception = good && b.size() >= 5 && (b[1] & 0x80) != 0;
    FUZZ_CHECK(result.exceptionCode.has_value() == exception);
    if (exception) {
        FUZZ_CHECK(*result.exceptionCode == b[2]);
        const std::string words = kt26::ExceptionText(b[2]);
        FUZZ_CHECK(!words.empty() && kt26::fuzz::isValidUtf8(words));
    }
    // This return also guards the indexing below: past it, the frame has every byte that
    // checkDecoded and the reset check read for its kind.
    if (!good || exception || b.size() < shortestFor(in.kind, in.adHigh)) {
        FUZZ_CHECK(panel.controls() == before);
        FUZZ_CHECK(panel.messages().empty());
        return 0;
    }

    const MemoryPanel::Controls after = panel.controls();
    FUZZ_CHECK(after == withChangesAllowed(before, after, in.kind));
    checkDecoded(panel, in, before.texts.at("MAV"));

    const kt26::ModuleKeys keys;
    const bool resetEcho =
        in.kind == 4 && b[4] == (keys.resetKey >> 8) && b[5] == (keys.resetKey & 0xFF);
    // A kind 4 frame whose b[4] and b[5] do not match the reset key is accepted silently; no other
    // kind may raise a message.
    FUZZ_CHECK(panel.messages().size() == (resetEcho ? 1U : 0U));
    if (resetEcho) {
        FUZZ_CHECK(panel.messages().front().text == "复位成功");
    }

    // The window shows what the frame says, not what it showed before.
    const kt26::ReplyResult again = protocol.ProcessReply(b, panel);
    // Compares the controls only, since a repeated reset echo may add a further message.
    FUZZ_CHECK(again.accepted && panel.controls() == after);
    return 0;
}
