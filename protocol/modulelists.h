// SPDX-License-Identifier: MIT
#pragma once
// The module's lists as it keeps them in its registers: a code is the position in its list,
// so rate code 5 is 9600 bit/s and parity code 2 is EVEN. The window's lists (bt, usart_stop,
// usart_PS, protocol), the catalogue, the scan and the fake module all read them from here;
// the sensor types are in protocol/sensortable.h.

#include <array>
#include <cstdint>
#include <string_view>

namespace kt26 {

struct ModuleRate {
    std::string_view text; // as the bt list shows it
    std::int32_t rate = 0;
    bool pcSide = true; // the PC side's serial library has it: not 43000 and 56000
};

namespace detail {
constexpr ModuleRate moduleRate(std::string_view text, bool pcSide = true) {
    std::int32_t rate = 0;
    for (const char c : text) {
        rate = rate * 10 + (c - '0');
    }
    return {text, rate, pcSide};
}
} // namespace detail

// Rate codes of register 0x0003, in the order of the bt and Combt lists.
inline constexpr std::array<ModuleRate, 12> kModuleRates{
    detail::moduleRate("300"),          detail::moduleRate("600"),
    detail::moduleRate("1200"),         detail::moduleRate("2400"),
    detail::moduleRate("4800"),         detail::moduleRate("9600"),
    detail::moduleRate("19200"),        detail::moduleRate("38400"),
    detail::moduleRate("43000", false), detail::moduleRate("56000", false),
    detail::moduleRate("57600"),        detail::moduleRate("115200"),
};

// The one rate of the list the tool does not support: bt shows 9600 in its place, whether the
// operator picks it or the module reports it, and the scan leaves it out.
inline constexpr std::uint8_t kUnsupportedRateCode = 8;
inline constexpr std::uint8_t kUnsupportedRateShownAs = 5;
inline constexpr std::int32_t kUnsupportedRate = kModuleRates[kUnsupportedRateCode].rate;
static_assert(kUnsupportedRate == 43000 && kModuleRates[kUnsupportedRateShownAs].rate == 9600);

// The rates the scan tries on each port, in order: the list without 43000. 56000 stays,
// and the port does not open at it.
inline constexpr auto kScanRates = [] {
    std::array<std::int32_t, kModuleRates.size() - 1> out{};
    std::size_t n = 0;
    for (const ModuleRate& r : kModuleRates) {
        if (r.rate != kUnsupportedRate) {
            out[n++] = r.rate;
        }
    }
    return out;
}();

// Stop-bit codes of register 0x0008 (usart_stop). 1.5 is opened as 2.0 on the PC side.
inline constexpr std::array<std::string_view, 3> kStopBitNames{"1.0", "1.5", "2.0"};

// Parity codes of register 0x0009 (usart_PS).
enum class ModuleParity : std::uint8_t { None = 0, Odd = 1, Even = 2 };
inline constexpr std::array<std::string_view, 3> kParityNames{"NONE", "ODD", "EVEN"};

// Auto-send protocol codes of register 0x000C (protocol).
inline constexpr std::array<std::string_view, 2> kAutoSendProtocolNames{"协议1", "协议2"};

// The lists are read from the register's low byte, as the window's decoding does: a parity
// register of 0x0102 is EVEN.
constexpr std::uint8_t ListCode(std::int64_t reg) {
    return static_cast<std::uint8_t>(reg & 0xFF);
}

} // namespace kt26
