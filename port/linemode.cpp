// SPDX-License-Identifier: MIT
#include "port/linemode.h"

namespace kt26 {

namespace {
// Splits the mode word into its fields and checks flow modes, with an empty result for a value it
// does not know.
constexpr int kDataBitsMask = 0x03;
constexpr int kStopBitsMask = 0x04;
constexpr int kParityMask = 0x38;
} // namespace

std::optional<LineMode> DecodeLineMode(int mode) {
    // The masks cover bits 0 to 5, so a word such as 64 is refused, and so is a negative one.
    if ((mode & ~(kDataBitsMask | kStopBitsMask | kParityMask)) != 0) {
        return std::nullopt;
    }
    LineMode line;
    line.dataBits = 5 + (mode & kDataBitsMask);
    line.twoStopBits = (mode & kStopBitsMask) == kStopBits2;
    switch (mode & kParityMask) {
    case kParityNone:
        line.parity = Parity::None;
        break;
    case kParityOdd:
        line.parity = Parity::Odd;
        break;
    case kParityEven:
        line.parity = Parity::Even;
        break;
    // Parity bits of 16, 32, 40, 48 or 56 match no known code.
    default:
        return std::nullopt;
    }
    return line;
}

std::optional<FlowControl> DecodeFlowMode(int mode) {
    switch (mode) {
    case kFlowNone:
        return FlowControl::None;
    case kFlowHardware:
        return FlowControl::Hardware;
    case kFlowSoftware:
        return FlowControl::Software;
    default:
        return std::nullopt;
    }
}

} // namespace kt26
