// SPDX-License-Identifier: MIT
#include "sim/faults.h"

#include <array>

namespace kt26::sim {

namespace {
constexpr std::array<FaultInfo, 9> kFaults{{
    {Fault::NoReply, "no-reply", "hears every request but neither acts on it nor answers"},
    {Fault::Delay, "delay", "answers --delay-ms (default 400) after the request"},
    {Fault::SplitReply, "split-reply",
     "sends half a reply, waits --gap-ms (default 60; try 200), then the rest"},
    {Fault::BadCrc, "bad-crc", "inverts the last CRC byte of every reply"},
    {Fault::Garbage, "garbage", "sends pseudo-random bytes in place of each reply, same length"},
    {Fault::Exception, "exception",
     "answers every request with exception --exception-code (default 4) and does nothing"},
    {Fault::Flood, "flood", "writes 8 pseudo-random bytes every --flood-ms (default 20), unasked"},
    {Fault::StopHalfway, "stop-halfway",
     "answers the first --answers (default 5) requests, then hears the rest but never answers"},
    {Fault::Echo, "echo",
     "sends the PC's bytes straight back, before any reply, as a two-wire RS-485 adapter does"},
}};
} // namespace

std::span<const FaultInfo> faultTable() {
    return kFaults;
}

std::optional<Fault> faultByName(std::string_view name) {
    for (const FaultInfo& info : kFaults)
        if (info.name == name)
            return info.fault;
    return std::nullopt;
}

std::string_view faultName(Fault fault) {
    for (const FaultInfo& info : kFaults)
        if (info.fault == fault)
            return info.name;
    return "?";
}

} // namespace kt26::sim
