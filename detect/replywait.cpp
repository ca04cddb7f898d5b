// SPDX-License-Identifier: MIT
#include "detect/replywait.h"

#include <algorithm>

namespace kt26 {

namespace {

constexpr std::int64_t kBitsPerByte = 10; // start bit, eight data bits, stop bit
// The wire time times 4.5 leaves the module 3.5 times the wire time to start its answer;
// in milliseconds per bit/s: 4.5 x 1000.
constexpr std::int64_t kMarginMsPerBitRate = 4500;
// The link reads every 50 ms and announces a frame at the first read more than 100 ms after
// the read that got its last byte, the third, 150 ms later; that byte may have waited up to
// 50 ms to be read. The announcement thus comes up to the gap and two polls after it.
constexpr std::int64_t kLinkIdleGapMs = 100;
constexpr std::int64_t kLinkPollMs = 50;

} // namespace

// At 9600 bit/s the 8-byte probe and the 15-byte answer are 23 bytes, 230 bits, 23.96 ms on
// the wire; with the margin 107.8 ms, rounded 108, plus 100 + 2 x 50 gives 308 ms.
// Integer arithmetic keeps halves exact: at 1200 bit/s 862.5 ms rounds up to 863 (1063 ms).
std::int32_t ReplyWaitMs(std::size_t probeBytes, std::int32_t baudrate) {
    const std::int64_t rate = std::max<std::int32_t>(baudrate, 1);
    const std::int64_t bits =
        static_cast<std::int64_t>(probeBytes + kProbeAnswerBytes) * kBitsPerByte;
    // bits / rate x 4.5 x 1000 ms, rounded with halves up.
    const std::int64_t scaled = bits * kMarginMsPerBitRate;
    const std::int64_t onWireMs = (2 * scaled + rate) / (2 * rate);
    return static_cast<std::int32_t>(onWireMs + kLinkIdleGapMs + 2 * kLinkPollMs);
}

} // namespace kt26
