// SPDX-License-Identifier: MIT
#pragma once
// The serial library's line-mode word and flow modes. The mode word is
// parity | data bits | stop bits: 24 | 3 | 4 is even parity, eight data bits, two stop bits.

#include <array>
#include <optional>

namespace kt26 {

inline constexpr int kDataBits8 = 3; // low two bits: 0..3 for five..eight data bits
inline constexpr int kStopBits1 = 0;
inline constexpr int kStopBits2 = 4;
inline constexpr int kParityNone = 0;
inline constexpr int kParityOdd = 8;
inline constexpr int kParityEven = 24;

inline constexpr int kFlowNone = 0;
inline constexpr int kFlowHardware = 3;  // RTS/CTS
inline constexpr int kFlowSoftware = 12; // XON/XOFF

enum class Parity { None, Odd, Even };
enum class FlowControl { None, Hardware, Software };

// The window's StopBit and Parity lists in their order ("1", "2"; "None", "Odd", "Even"), each
// entry with its code: a list index is a position here, for the link's open and for the line
// the window lends or is set to.
struct StopBitsEntry {
    int stopBits;
    int code;
};
inline constexpr std::array<StopBitsEntry, 2> kStopBitsList{{{1, kStopBits1}, {2, kStopBits2}}};
struct ParityEntry {
    Parity parity;
    int code;
};
inline constexpr std::array<ParityEntry, 3> kParityList{
    {{Parity::None, kParityNone}, {Parity::Odd, kParityOdd}, {Parity::Even, kParityEven}}};

struct LineMode {
    int dataBits = 8;
    Parity parity = Parity::None;
    bool twoStopBits = false;

    bool operator==(const LineMode&) const = default;
};

// Nothing for a word with unknown parity or stray bits.
std::optional<LineMode> DecodeLineMode(int mode);
// Nothing for a mode that is neither none, hardware nor software.
std::optional<FlowControl> DecodeFlowMode(int mode);

} // namespace kt26
