// SPDX-License-Identifier: MIT
#pragma once

#include "sim/bytes.h"
#include "sim/faults.h"
#include "sim/framer.h"
#include "sim/modbusreplies.h"
#include "sim/registers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kt26::sim {

// What the PC side has set on the line. A pseudo-terminal keeps rate and stop bits but no
// parity, so parity cannot be compared.
struct LineSettings {
    unsigned baud = 0;
    bool twoStopBits = false;
    bool operator==(const LineSettings&) const = default;
};

using LogSink = std::function<void(std::int64_t ms, const std::string& line)>;

// The virtual module without its terminal: bytes and times in, bytes due out. Time is the
// caller's milliseconds, so tests drive it without a clock.
class Simulator {
public:
    Simulator(const StartState& start, const FaultSettings& faults, LogSink log,
              std::int64_t startMs = 0);

    // pc: the PC side's settings as the bytes arrive. A request is judged by them, not by
    // the settings when its silence ends: by then its writer may have closed the port.
    void receive(std::span<const std::uint8_t> bytes, std::int64_t nowMs, const LineSettings& pc);
    // Answers the requests that have ended by now, and runs auto-send and the flood.
    void advance(std::int64_t nowMs, const LineSettings& pc);
    // Bytes to write to the line now, in order.
    Bytes takeDue(std::int64_t nowMs);
    // Earliest time at which advance or takeDue has something to do.
    std::optional<std::int64_t> nextWakeMs() const;

    // A request from a gateway's own line, whose settings always match the module's: the
    // answer at once (delay and split-reply are the PC line's; the gateway waits for the
    // whole answer), empty when there is none.
    Bytes answerOnOwnLine(const Bytes& frame, std::int64_t nowMs);

    const RegisterModel& module() const { return model_; }

private:
    struct Outgoing {
        std::int64_t dueMs;
        Bytes bytes;
        bool logged = true;
    };

    void handleFrame(const Bytes& frame, std::int64_t nowMs, const LineSettings& pc);
    static constexpr std::size_t kShortestFrame = 4;
    std::vector<Bytes> splitRequests(const Bytes& bytes);
    bool cutIntoFrames(const Bytes& bytes, std::size_t from, std::vector<std::size_t>& cuts);
    bool crcHolds(std::span<const std::uint8_t> frame);
    Bytes respond(const Bytes& frame, std::int64_t nowMs, const LineSettings& pc);
    void spoil(Bytes& reply);
    std::optional<std::string> whyIgnored(const Bytes& frame, const LineSettings& pc);
    Bytes answer(const Bytes& request, std::int64_t nowMs, AfterWrite& after);
    void applyAfterWrite(AfterWrite after, std::int64_t nowMs);
    void sendReply(Bytes reply, std::int64_t nowMs);
    void queue(std::int64_t dueMs, Bytes bytes);
    void runAutoSend(std::int64_t nowMs, const LineSettings& pc);
    void runFlood(std::int64_t nowMs);
    Bytes autoSendFrame();
    bool lineMatches(const LineSettings& pc) const;
    Bytes noise(std::size_t count);
    void log(std::int64_t ms, const std::string& line) const;

    RegisterModel model_;
    FaultSettings faults_;
    LogSink log_;
    ModbusReplies replies_;
    Framer framer_;
    std::vector<Outgoing> outbox_;
    LineSettings pcAtArrival_;
    std::optional<std::int64_t> nextAutoSendMs_;
    std::optional<std::int64_t> nextFloodMs_;
    int answered_ = 0;                      // requests answered, for StopHalfway
    std::uint32_t noiseState_ = 0x2545F491; // fixed seed: runs repeat byte for byte
};

std::string describe(const CommSettings& comm);
std::string describe(const LineSettings& line);

} // namespace kt26::sim
