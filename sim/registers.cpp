// SPDX-License-Identifier: MIT
#include "sim/registers.h"

#include <algorithm>

namespace kt26::sim {

namespace {

// Function 0x03 is the only code compared against: read() takes any other function as the
// one-register AD read, so its caller must have turned other codes away first, as
// Simulator::answer does.
constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint16_t kMaxReadCount = 125; // what fits in one reply

enum Register : std::uint16_t {
    kAd = 0x0000,
    kAddress = 0x0001,
    kReserved2 = 0x0002, // read as 0, so the scan's probe (five registers from 0) is answered
    kBaud = 0x0003,
    kOffset = 0x0004,
    kModuleTemperature = 0x0005,
    kSensor = 0x0007,
    kStopBits = 0x0008,
    kParity = 0x0009,
    kAutoSendSwitch = 0x000A, // reads back the temperature
    kAutoSendInterval = 0x000B,
    kAutoSendProtocol = 0x000C,
    kHardwareId = 0x0021,
    kRestart = 0x0025,
    kUpperLimit = 0x003C,
    kLowerLimit = 0x0050,
    kResetComm = 0x0109,
    kCh1 = 0x0190,
    kCh1WideHigh = 0x0334,
    kCh1WideLow = 0x0335,
};

// Keeps the low 16 bits, so negatives go out in two's complement: −5 becomes 0xFFFB.
std::uint16_t word(std::int32_t v) {
    return static_cast<std::uint16_t>(v & 0xFFFF);
}
// Undoes word() for values written by a client: 0xFFFB is −5 again.
std::int16_t signedOf(std::uint16_t v) {
    return static_cast<std::int16_t>(v);
}

// Used before anything is stored, so a refused write leaves the model as it was.
WriteResult refused(std::uint8_t code) {
    return {code, AfterWrite::Nothing};
}

} // namespace

// Stored and active settings start out equal, and the reset window opens at poweredAtMs.
RegisterModel::RegisterModel(const StartState& start, std::int64_t poweredAtMs)
    : state_(start), stored_(start.comm), active_(start.comm), poweredAtMs_(poweredAtMs) {}

std::int16_t RegisterModel::shownTemperature() const {
    if (state_.brokenSensor)
        return kBrokenSensor;
    // The sum is formed as an int and limited before narrowing, so a large value sticks at the end
    // of the range instead of changing sign: 32760 + 100 gives 32767.
    return static_cast<std::int16_t>(std::clamp(state_.temperature + state_.offset, -32768, 32767));
}

// All or nothing: one unknown register refuses the whole range and drops the values gathered so
// far. Five registers from 0 are answered; three from 5 fail at 6.
ReadResult RegisterModel::read(std::uint8_t function, std::uint16_t first,
                               std::uint16_t count) const {
    if (count == 0 || count > kMaxReadCount)
        return {kIllegalDataValue, {}};
    ReadResult result;
    // The counter is wider than 16 bits, so a range running past 0xFFFF still ends. It cannot wrap
    // round to register 0 either, because 0xFFFF comes first and is unknown.
    for (unsigned reg = first; reg < first + static_cast<unsigned>(count); ++reg) {
        std::uint16_t value = 0;
        const bool known = function == kReadHolding ? readHolding(reg & 0xFFFF, value) : reg == kAd;
        if (!known)
            return {kIllegalDataAddress, {}};
        if (function != kReadHolding)
            value =
                adReadings(state_.sensorCode, state_.input, shownTemperature(), state_.brokenSensor)
                    .protocol2;
        result.values.push_back(value);
    }
    return result;
}

// Leaves `out` alone when it returns false. Line settings come from stored_, so a client reads
// back what it has just written even while the module still talks with the old ones.
bool RegisterModel::readHolding(std::uint16_t reg, std::uint16_t& out) const {
    const AdReadings ad =
        adReadings(state_.sensorCode, state_.input, shownTemperature(), state_.brokenSensor);
    switch (reg) {
    case kAd:
        out = ad.protocol1;
        return true;
    case kAddress:
        out = stored_.address;
        return true;
    case kReserved2:
        out = 0;
        return true;
    case kBaud:
        out = stored_.baudCode;
        return true;
    case kOffset:
        out = word(state_.offset);
        return true;
    case kModuleTemperature:
        out = word(state_.moduleTemperature);
        return true;
    case kSensor:
        out = state_.sensorCode;
        return true;
    case kStopBits:
        out = stored_.stopCode;
        return true;
    case kParity:
        out = stored_.parityCode;
        return true;
    case kAutoSendSwitch:
        out = word(shownTemperature());
        return true;
    case kAutoSendInterval:
        out = state_.autoSendInterval;
        return true;
    case kAutoSendProtocol:
        out = state_.autoSendProtocol;
        return true;
    case kHardwareId:
        out = state_.hardwareId;
        return true;
    case kUpperLimit:
        out = word(state_.upperLimit);
        return true;
    case kLowerLimit:
        out = word(state_.lowerLimit);
        return true;
    case kCh1:
        out = ad.ch1;
        return true;
    case kCh1WideHigh:
        // A count of 70000 (0x00011170) reads as 1 here and 4464 in the low word.
        out = word(ad.ch1Wide >> 16);
        return true;
    case kCh1WideLow:
        out = word(ad.ch1Wide);
        return true;
    default:
        return false;
    }
}

WriteResult RegisterModel::write(std::uint16_t reg, std::uint16_t value, std::int64_t nowMs) {
    const auto inRange = [value](unsigned low, unsigned high) {
        return value >= low && value <= high;
    };
    // Cut to the low byte, so it may be used only once the full value has been checked.
    const auto small = static_cast<std::uint8_t>(value);
    switch (reg) {
    case kAddress:
        if (!inRange(1, 247))
            return refused(kIllegalDataValue);
        stored_.address = small;
        return {};
    case kBaud:
        if (baudOfCode(value) == 0)
            return refused(kIllegalDataValue);
        stored_.baudCode = small;
        return {};
    case kOffset: // −12.8 to 12.7 degrees
        // Judged as signed: 0xFF80 is −128 and passes, 0x0080 is 128 and is refused.
        if (signedOf(value) < -128 || signedOf(value) > 127)
            return refused(kIllegalDataValue);
        state_.offset = signedOf(value);
        return {};
    case kSensor:
        // The high byte is checked first, since 0x0110 would otherwise pass as code 0x10.
        if (value > 0xFF || !isSensorCode(small))
            return refused(kIllegalDataValue);
        state_.sensorCode = small;
        return {};
    case kStopBits:
    case kParity:
        if (!inRange(0, 2))
            return refused(kIllegalDataValue);
        (reg == kStopBits ? stored_.stopCode : stored_.parityCode) = small;
        return {};
    case kAutoSendSwitch:
        if (!inRange(0, 1))
            return refused(kIllegalDataValue);
        state_.autoSend = value == 1;
        return {};
    case kAutoSendInterval:
        // The interval counts tenths of a second, so 10 means one second; zero would leave
        // auto-send without a period.
        if (value == 0)
            return refused(kIllegalDataValue);
        state_.autoSendInterval = value;
        return {};
    case kAutoSendProtocol:
        if (!inRange(0, 1))
            return refused(kIllegalDataValue);
        state_.autoSendProtocol = value;
        return {};
    case kUpperLimit:
        state_.upperLimit = signedOf(value);
        return {};
    case kLowerLimit:
        state_.lowerLimit = signedOf(value);
        return {};
    case kRestart:
        if (value != state_.keys.restart)
            return refused(kIllegalDataValue);
        // Only asks for the restart: the caller builds the echo with the old address, then calls
        // restart().
        return {kNoException, AfterWrite::Restart};
    case kResetComm:
        // A wrong key and a late one get the same exception. Powered at 500 ms, the key works at
        // 2499 and is refused at 2500.
        if (value != state_.keys.reset || nowMs - poweredAtMs_ >= kResetWindowMs)
            return refused(kIllegalDataValue);
        return {kNoException, AfterWrite::Reset};
    default: // read-only or unknown
        return refused(kIllegalDataAddress);
    }
}

// Puts the stored line settings to use and opens the reset window anew; sensor, offset, limits and
// auto-send keep their values.
void RegisterModel::restart(std::int64_t nowMs) {
    active_ = stored_;
    poweredAtMs_ = nowMs;
}

// The defaults apply at once, with no restart. The power-up time stays, so the window is not
// prolonged.
void RegisterModel::resetComm() {
    stored_ = CommSettings{};
    active_ = stored_;
}

} // namespace kt26::sim
