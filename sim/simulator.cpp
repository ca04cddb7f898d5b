// SPDX-License-Identifier: MIT
#include "sim/simulator.h"

#include <algorithm>

namespace kt26::sim {

namespace {

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kReadInput = 0x04;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::size_t kRequestLength = 8;
constexpr std::size_t kFloodChunk = 8;
constexpr std::int64_t kTenthMs = 100;
// A module's timer sends its frame on the tick; this process may wake late on a busy PC, and a
// frame sent late would stand closer to the next than a module ever sends two. Such a frame is
// left out instead. poll() sleeps in whole milliseconds, so a wake within these is on time.
constexpr std::int64_t kAutoSendLateMs = 3;

std::uint16_t wordAt(const Bytes& frame, std::size_t at) {
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

Bytes syntheticRequest(std::uint8_t address, std::uint8_t function, std::uint16_t reg) {
    // libmodbus reads only the header of a request it answers; the CRC bytes are unused.
    return {address,
            function,
            static_cast<std::uint8_t>(reg >> 8),
            static_cast<std::uint8_t>(reg & 0xFF),
            0,
            1,
            0,
            0};
}

// The first slot of the grid after now: a module woken late skips the slots it missed
// instead of sending them back to back. Slot 100, period 100, woken at 350: next is 400.
std::int64_t nextSlotAfter(std::int64_t slot, std::int64_t period, std::int64_t nowMs) {
    period = std::max<std::int64_t>(period, 1);
    return slot + ((nowMs - slot) / period + 1) * period;
}

} // namespace

std::string describe(const CommSettings& comm) {
    static constexpr const char* kParity[] = {"N", "O", "E"};
    static constexpr const char* kStop[] = {"1", "1.5", "2"};
    return "station " + std::to_string(comm.address) + ", " +
           std::to_string(baudOfCode(comm.baudCode)) + " bit/s 8" +
           kParity[std::min<unsigned>(comm.parityCode, 2)] +
           kStop[std::min<unsigned>(comm.stopCode, 2)];
}

std::string describe(const LineSettings& line) {
    return std::to_string(line.baud) + " bit/s, " + (line.twoStopBits ? "2" : "1") + " stop bit(s)";
}

Simulator::Simulator(const StartState& start, const FaultSettings& faults, LogSink log,
                     std::int64_t startMs)
    : model_(start, startMs), faults_(faults), log_(std::move(log)) {
    if (faults_.has(Fault::Flood))
        nextFloodMs_ = startMs + faults_.floodMs;
}

void Simulator::receive(std::span<const std::uint8_t> bytes, std::int64_t nowMs,
                        const LineSettings& pc) {
    framer_.add(bytes, nowMs);
    pcAtArrival_ = pc;
    // The adapter's receiver hears its own transmitter: every byte, at the PC's settings,
    // whether the module answers or not, and so always ahead of the reply.
    if (faults_.has(Fault::Echo) && !bytes.empty()) {
        Bytes echo(bytes.begin(), bytes.end());
        log(nowMs, "echo " + hexText(echo));
        outbox_.push_back({nowMs, std::move(echo), false});
    }
}

void Simulator::advance(std::int64_t nowMs, const LineSettings& pc) {
    const auto silence = silenceMsAt(baudOfCode(model_.active().baudCode));
    if (auto frame = framer_.take(nowMs, silence))
        for (const Bytes& request : splitRequests(*frame))
            handleFrame(request, nowMs, pcAtArrival_);
    runAutoSend(nowMs, pc);
    runFlood(nowMs);
}

Bytes Simulator::takeDue(std::int64_t nowMs) {
    Bytes out;
    auto due = std::stable_partition(outbox_.begin(), outbox_.end(),
                                     [nowMs](const Outgoing& o) { return o.dueMs <= nowMs; });
    for (auto it = outbox_.begin(); it != due; ++it) {
        if (it->logged)
            log(nowMs, "tx " + hexText(it->bytes));
        out.insert(out.end(), it->bytes.begin(), it->bytes.end());
    }
    outbox_.erase(outbox_.begin(), due);
    return out;
}

std::optional<std::int64_t> Simulator::nextWakeMs() const {
    std::optional<std::int64_t> next;
    const auto consider = [&next](std::optional<std::int64_t> t) {
        if (t && (!next || *t < *next))
            next = t;
    };
    if (auto last = framer_.lastByteAt())
        consider(*last + silenceMsAt(baudOfCode(model_.active().baudCode)));
    for (const Outgoing& o : outbox_)
        consider(o.dueMs);
    consider(nextAutoSendMs_);
    consider(nextFloodMs_);
    return next;
}

// A pseudo-terminal carries no gap between two requests written a few milliseconds apart,
// under the 5 ms silence this side needs; on a wire they would be two frames. So bytes whose
// CRC fails are cut into frames whose CRCs all hold, where there is such a cut; a prefix
// alone may pass by chance (a frame ending in 00 often has one a byte shorter). Bytes with
// no such cut stay one frame, refused as before.
std::vector<Bytes> Simulator::splitRequests(const Bytes& bytes) {
    if (bytes.size() < 2 * kShortestFrame || crcHolds(bytes))
        return {bytes};
    std::vector<std::size_t> cuts;
    if (!cutIntoFrames(bytes, 0, cuts))
        return {bytes};
    std::vector<Bytes> out;
    std::size_t from = 0;
    for (const std::size_t to : cuts) {
        out.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                         bytes.begin() + static_cast<std::ptrdiff_t>(to));
        from = to;
    }
    return out;
}

bool Simulator::cutIntoFrames(const Bytes& bytes, std::size_t from,
                              std::vector<std::size_t>& cuts) {
    if (from == bytes.size())
        return true;
    for (std::size_t to = from + kShortestFrame; to <= bytes.size(); ++to) {
        if (!crcHolds(std::span(bytes).subspan(from, to - from)))
            continue;
        cuts.push_back(to);
        if (cutIntoFrames(bytes, to, cuts))
            return true;
        cuts.pop_back();
    }
    return false;
}

bool Simulator::crcHolds(std::span<const std::uint8_t> frame) {
    if (frame.size() < 3)
        return false;
    const auto crc = replies_.crcOf(frame.first(frame.size() - 2));
    return crc[0] == frame[frame.size() - 2] && crc[1] == frame[frame.size() - 1];
}

void Simulator::handleFrame(const Bytes& frame, std::int64_t nowMs, const LineSettings& pc) {
    sendReply(respond(frame, nowMs, pc), nowMs);
}

Bytes Simulator::answerOnOwnLine(const Bytes& frame, std::int64_t nowMs) {
    const CommSettings& m = model_.active();
    Bytes reply = respond(frame, nowMs, {baudOfCode(m.baudCode), m.stopCode != 0});
    if (reply.empty())
        return reply;
    spoil(reply);
    log(nowMs, "tx " + hexText(reply) + " (to the gateway)");
    return reply;
}

// The answer to a frame, empty when it gets none; a write's consequence (restart, reset)
// has happened by the time it returns.
Bytes Simulator::respond(const Bytes& frame, std::int64_t nowMs, const LineSettings& pc) {
    log(nowMs, "rx " + hexText(frame));
    if (auto why = whyIgnored(frame, pc)) {
        log(nowMs, "   ignored: " + *why);
        return {};
    }
    if (faults_.has(Fault::NoReply)) {
        log(nowMs, "   not answered (fault no-reply)");
        return {};
    }
    if (faults_.has(Fault::StopHalfway) && answered_ >= faults_.answers) {
        log(nowMs, "   not answered (fault stop-halfway)");
        return {};
    }
    ++answered_;
    Bytes own = frame;
    own[0] = model_.active().address; // a request to station 0 is answered from our own
    if (faults_.has(Fault::Exception))
        return replies_.exception(own, static_cast<std::uint8_t>(faults_.exceptionCode));
    AfterWrite after = AfterWrite::Nothing;
    Bytes reply = answer(own, nowMs, after);
    applyAfterWrite(after, nowMs);
    return reply;
}

std::optional<std::string> Simulator::whyIgnored(const Bytes& frame, const LineSettings& pc) {
    if (!lineMatches(pc))
        return "PC side at " + describe(pc) + ", module at " + describe(model_.active());
    if (frame.size() < 4)
        return "too short for a request";
    if (!crcHolds(frame))
        return "bad CRC";
    const std::uint8_t address = frame[0];
    if (address != 0 && address != model_.active().address)
        return "for station " + std::to_string(address);
    const std::uint8_t function = frame[1];
    // Function codes from 0x80 up are exception replies; libmodbus cannot refuse one (0x83
    // plus 0x80 wraps to a reply that looks like a read).
    if ((function & 0x80) != 0)
        return "an exception reply, not a request";
    const bool known =
        function == kReadHolding || function == kReadInput || function == kWriteSingle;
    if (known && frame.size() != kRequestLength)
        return "wrong length for function " + std::to_string(function);
    return std::nullopt;
}

Bytes Simulator::answer(const Bytes& request, std::int64_t nowMs, AfterWrite& after) {
    const std::uint8_t function = request[1];
    if (function == kReadHolding || function == kReadInput) {
        const ReadResult read = model_.read(function, wordAt(request, 2), wordAt(request, 4));
        if (read.exception != kNoException)
            return replies_.exception(request, read.exception);
        return replies_.readReply(request, read.values);
    }
    if (function == kWriteSingle) {
        const WriteResult written = model_.write(wordAt(request, 2), wordAt(request, 4), nowMs);
        if (written.exception != kNoException)
            return replies_.exception(request, written.exception);
        after = written.after;
        return replies_.writeEcho(request);
    }
    return replies_.exception(request, kIllegalFunction);
}

void Simulator::applyAfterWrite(AfterWrite after, std::int64_t nowMs) {
    if (after == AfterWrite::Restart) {
        model_.restart(nowMs);
        log(nowMs, "   restarted: " + describe(model_.active()));
    } else if (after == AfterWrite::Reset) {
        model_.resetComm();
        log(nowMs, "   communication reset: " + describe(model_.active()));
    }
}

void Simulator::sendReply(Bytes reply, std::int64_t nowMs) {
    if (reply.empty())
        return;
    spoil(reply);
    const std::int64_t due = nowMs + (faults_.has(Fault::Delay) ? faults_.delayMs : 0);
    if (faults_.has(Fault::SplitReply) && reply.size() > 1) {
        const auto half = static_cast<std::ptrdiff_t>(reply.size() / 2);
        queue(due, Bytes(reply.begin(), reply.begin() + half));
        queue(due + faults_.gapMs, Bytes(reply.begin() + half, reply.end()));
        return;
    }
    queue(due, std::move(reply));
}

void Simulator::spoil(Bytes& reply) {
    if (faults_.has(Fault::Garbage))
        reply = noise(reply.size());
    if (faults_.has(Fault::BadCrc))
        reply.back() ^= 0xFF;
}

void Simulator::queue(std::int64_t dueMs, Bytes bytes) {
    outbox_.push_back({dueMs, std::move(bytes)});
}

void Simulator::runAutoSend(std::int64_t nowMs, const LineSettings& pc) {
    if (!model_.autoSendOn()) {
        nextAutoSendMs_.reset();
        return;
    }
    const std::int64_t period = model_.autoSendInterval() * kTenthMs;
    if (!nextAutoSendMs_) {
        nextAutoSendMs_ = nowMs + period;
        return;
    }
    if (nowMs < *nextAutoSendMs_)
        return;
    const std::int64_t lateMs = nowMs - *nextAutoSendMs_;
    nextAutoSendMs_ = nextSlotAfter(*nextAutoSendMs_, period, nowMs);
    if (lateMs > kAutoSendLateMs) {
        log(nowMs, "auto-send frame left out: woke " + std::to_string(lateMs) + " ms late");
        return;
    }
    if (lineMatches(pc)) // at another rate the PC would see only noise
        queue(nowMs, autoSendFrame());
}

Bytes Simulator::autoSendFrame() {
    const std::uint8_t address = model_.active().address;
    if (model_.autoSendProtocol() == 0) {
        const auto t = static_cast<std::uint16_t>(model_.shownTemperature());
        return replies_.readReply(syntheticRequest(address, kReadHolding, 0x000A),
                                  std::span(&t, 1));
    }
    const auto ad = model_.read(kReadInput, 0x0000, 1);
    return replies_.readReply(syntheticRequest(address, kReadInput, 0x0000), ad.values);
}

void Simulator::runFlood(std::int64_t nowMs) {
    if (!nextFloodMs_ || nowMs < *nextFloodMs_)
        return;
    nextFloodMs_ = nextSlotAfter(*nextFloodMs_, faults_.floodMs, nowMs);
    outbox_.push_back({nowMs, noise(kFloodChunk), false}); // not logged: it never stops
}

bool Simulator::lineMatches(const LineSettings& pc) const {
    const CommSettings& m = model_.active();
    return pc.baud == baudOfCode(m.baudCode) && pc.twoStopBits == (m.stopCode != 0);
}

Bytes Simulator::noise(std::size_t count) {
    Bytes out(count);
    for (auto& b : out) { // xorshift32
        noiseState_ ^= noiseState_ << 13;
        noiseState_ ^= noiseState_ >> 17;
        noiseState_ ^= noiseState_ << 5;
        b = static_cast<std::uint8_t>(noiseState_ >> 24);
    }
    return out;
}

void Simulator::log(std::int64_t ms, const std::string& line) const {
    if (log_)
        log_(ms, line);
}

} // namespace kt26::sim
