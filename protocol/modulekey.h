// SPDX-License-Identifier: MIT
#pragma once
// The module firmware's keys as the settings and the command line write them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kt26 {

// Decimal 0 to 65535, or "0x" and one to four hexadecimal digits; nothing else: no sign,
// space, exponent or "0X". A wrong key sent to a module is a wrong write, so nothing is guessed.
std::optional<std::uint16_t> ParseModuleKey(std::string_view text);

// The one message for a key that does not parse, naming the key, its value and the allowed
// form (UTF-8): "设置中 [Module] RestartKey 的值 "0x1FFFF" 不能用: ...".
std::string ModuleKeyProblem(std::string_view section, std::string_view key,
                             std::string_view value);

} // namespace kt26
