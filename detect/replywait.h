// SPDX-License-Identifier: MIT
#pragma once
// How long a scan try waits for the module's answer to its probe.

#include <cstddef>
#include <cstdint>

namespace kt26 {

// Bytes of the module's answer to the probe (read five registers): address, function, count,
// ten data bytes and the CRC.
inline constexpr std::size_t kProbeAnswerBytes = 15;

// Milliseconds from the probe's write to the end of the try: the probe's and the answer's
// time on the wire with a margin, plus what the link needs to announce a frame.
std::int32_t ReplyWaitMs(std::size_t probeBytes, std::int32_t baudrate);

} // namespace kt26
