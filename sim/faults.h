// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace kt26::sim {

// Misbehaviour chosen per run by --fault, never by magic register values.
enum class Fault {
    NoReply,     // hears requests but neither acts on them nor answers
    Delay,       // answers after --delay-ms
    SplitReply,  // sends the first half of a reply, waits --gap-ms, then the rest
    BadCrc,      // inverts the last CRC byte of every reply
    Garbage,     // sends as many pseudo-random bytes as the reply would have had instead
    Exception,   // answers every request with exception --exception-code
    Flood,       // writes 8 pseudo-random bytes every --flood-ms, unasked
    StopHalfway, // answers the first --answers requests, then none: a module that dies mid-job
    Echo,        // the PC's bytes come back at once, before any reply, as a two-wire adapter's do
};

struct FaultInfo {
    Fault fault;
    std::string_view name;
    std::string_view help;
};

std::span<const FaultInfo> faultTable();
std::optional<Fault> faultByName(std::string_view name);
std::string_view faultName(Fault fault);

struct FaultSettings {
    unsigned active = 0; // bit per Fault
    int delayMs = 400;
    int gapMs = 60;
    int exceptionCode = 4; // server device failure
    int floodMs = 20;
    int answers = 5; // for StopHalfway

    bool has(Fault f) const { return (active & bit(f)) != 0; }
    void add(Fault f) { active |= bit(f); }

private:
    static unsigned bit(Fault f) { return 1u << static_cast<unsigned>(f); }
};

} // namespace kt26::sim
