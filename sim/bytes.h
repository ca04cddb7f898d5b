// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kt26::sim {

using Bytes = std::vector<std::uint8_t>;

// Two upper-case hex digits per byte, single spaces: "01 03 02 00 FD 79 C5".
std::string hexText(std::span<const std::uint8_t> bytes);

} // namespace kt26::sim
