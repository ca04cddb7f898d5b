// SPDX-License-Identifier: MIT
#pragma once
// The kind of reply the window awaits (its PendingReply), by the numbers of the module's
// command tables. Any other number is a kind with nothing to show.

#include <cstdint>

namespace kt26 {

enum class ReplyKind : std::int32_t {
    Scanning = -1, // a scan owns the link: the window takes no replies
    None = 0,      // the echo of a write, only logged
    Temperature = 2,
    ModuleTemperature = 3,
    ResetEcho = 4,
    AutoSendSwitch = 5,
    AutoSendProtocol = 6,
    AutoSendInterval = 7,
    HardwareId = 8,
    StationAddress = 9,
    ModuleBaudRate = 10,
    UpperLimit = 14,
    LowerLimit = 15,
    Offset = 31,
    SensorType = 36,
    Ch1Ad = 37,
    StopBits = 50,
    Parity = 51,
    Ad16Protocol1 = 60,
    Ad16Protocol2 = 61,
};

constexpr std::int32_t NumberOf(ReplyKind kind) {
    return static_cast<std::int32_t>(kind);
}

} // namespace kt26
