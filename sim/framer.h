// SPDX-License-Identifier: MIT
#pragma once

#include "sim/bytes.h"

#include <cstdint>
#include <optional>

namespace kt26::sim {

// Cuts the bytes from the PC side into requests at a silence, as an RTU receiver does.
class Framer {
public:
    static constexpr std::size_t kMaxFrame = 256;

    void add(std::span<const std::uint8_t> bytes, std::int64_t nowMs);
    // The frame collected so far once the line has been quiet for silenceMs.
    std::optional<Bytes> take(std::int64_t nowMs, std::int64_t silenceMs);
    std::optional<std::int64_t> lastByteAt() const;

private:
    Bytes pending_;
    std::int64_t lastByteMs_ = 0;
};

// 3.5 character times of 11 bits at the module's rate, never below 5 ms: a pseudo-terminal
// carries no wire time, so only a writer's pause marks the end of a frame.
// At 9600 bit/s that is 4.0 ms, so 5 ms; at 1200 bit/s 32.1 ms, rounded up to 33.
std::int64_t silenceMsAt(unsigned baud);

} // namespace kt26::sim
