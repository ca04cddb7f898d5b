// SPDX-License-Identifier: MIT
#include "protocol/modulekey.h"

#include "protocol/protocoltexts.h"

#include <charconv>

namespace kt26 {

namespace {

constexpr std::string_view kHexPrefix = "0x";
constexpr std::size_t kMaxHexDigits = 4;
constexpr std::size_t kMaxDecimalDigits = 5; // 65535
constexpr unsigned kLargestKey = 0xFFFF;

bool AllOf(std::string_view s, bool (*pred)(char)) {
    for (char c : s) {
        if (!pred(c)) {
            return false;
        }
    }
    return !s.empty();
}

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}

bool IsHex(char c) {
    return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<std::uint16_t> Convert(std::string_view digits, int base) {
    unsigned value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size() || value > kLargestKey) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace

// Each character is checked first: from_chars stops at the first one it cannot use, so
// "1e3" would read as 1.
std::optional<std::uint16_t> ParseModuleKey(std::string_view text) {
    if (text.starts_with(kHexPrefix)) {
        const std::string_view digits = text.substr(kHexPrefix.size());
        if (digits.size() > kMaxHexDigits || !AllOf(digits, IsHex)) {
            return std::nullopt;
        }
        return Convert(digits, 16);
    }
    if (text.size() > kMaxDecimalDigits || !AllOf(text, IsDecimal)) {
        return std::nullopt;
    }
    return Convert(text, 10);
}

std::string ModuleKeyProblem(std::string_view section, std::string_view key,
                             std::string_view value) {
    std::string s(ProtocolTexts::kKeyInSettings);
    s += section;
    s += "] ";
    s += key;
    s += ProtocolTexts::kKeyValue;
    s += value;
    s += ProtocolTexts::kKeyUnusable;
    return s;
}

} // namespace kt26
