// SPDX-License-Identifier: MIT
// The virtual module's request handling, on given times: raw bytes and well-formed requests
// arrive, the clock moves on, the PC side changes its line settings, under any mix of faults.
//
// Input: five bytes of start state and faults, then operations of an op byte and arguments.
// Checked, with a CRC worked out here apart from libmodbus:
// - a request sent alone and followed by silence gets exactly the answer it should: nothing
//   when its CRC is bad, it is for another station, it is too short, its function is an
//   exception reply's (0x80 and up), or the line settings differ; otherwise one frame from the
//   module's station with the request's function (or an exception), a byte count of twice the
//   registers read, or the exact echo of a write;
// - without garbage, flood or split faults, everything the module sends is a run of whole
//   frames with a good CRC (replies with a bad one under the bad-CRC fault);
// - the module never asks to be woken at or before the time it was just run (no busy loop);
// - the same input gives the same bytes and log twice over.

#include "sim/simulator.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzreference.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using kt26::sim::Bytes;
using kt26::sim::Fault;

namespace {

constexpr std::size_t kMaxOps = 400;
constexpr std::size_t kFramerKeeps = kt26::sim::Framer::kMaxFrame;
constexpr std::array<std::uint16_t, 20> kRegisters = {
    0x0000, 0x0001, 0x0003, 0x0004, 0x0005, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B,
    0x000C, 0x0021, 0x0025, 0x003C, 0x0050, 0x0109, 0x0190, 0x0334, 0x0335, 0x0002};
constexpr std::array<std::uint16_t, 10> kValues = {0,      1,      2,      5,      8,
                                                   0x55AA, 0xA55A, 0xFFFF, 0x0080, 125};
constexpr std::array<std::uint8_t, 5> kFunctions = {0x03, 0x04, 0x06, 0x10, 0x83};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool crcGood(const Bytes& frame) {
    if (frame.size() < 3) {
        return false;
    }
    const std::uint16_t crc = kt26::fuzz::referenceCrc(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

void appendCrc(Bytes& frame) {
    const std::uint16_t crc = kt26::fuzz::referenceCrc(frame.data(), frame.size());
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
}

// Length of the module frame at the start of `bytes`, by its function; 0 when unknown.
std::size_t frameLength(const Bytes& bytes, std::size_t at) {
    if (bytes.size() - at < 3) {
        return 0;
    }
    const std::uint8_t function = bytes[at + 1];
    if ((function & 0x80) != 0) {
        return 5;
    }
    if (function == 0x03 || function == 0x04) {
        return 5 + bytes[at + 2];
    }
    return function == 0x06 ? 8 : 0;
}

struct Setup {
    kt26::sim::StartState start;
    kt26::sim::FaultSettings faults;
};

Setup readSetup(Reader& in) {
    Setup s;
    const std::uint8_t a = in.byte();
    const std::uint8_t b = in.byte();
    s.start.comm.address = static_cast<std::uint8_t>(1 + a % 247);
    s.start.autoSend = (b & 1) != 0;
    s.start.autoSendProtocol = (b >> 1) & 1;
    s.start.brokenSensor = (b & 4) != 0;
    s.start.autoSendInterval = static_cast<std::uint16_t>(1 + (b >> 3));
    s.start.sensorCode = std::array<std::uint8_t, 6>{0x00, 0x10, 0x20, 0x2C, 0x40, 0x42}[b % 6];
    const std::uint8_t active = in.byte();
    const std::uint8_t timing = in.byte();
    const std::uint8_t code = in.byte();
    s.faults.active = active & 0x7FU;
    s.faults.delayMs = timing % 16 * 50;
    s.faults.gapMs = timing / 16 * 20;
    s.faults.exceptionCode = 1 + code % 11; // what --exception-code takes
    s.faults.floodMs = 1 + code % 64;
    return s;
}

class Run {
public:
    explicit Run(Reader& in)
        : in_(in), setup_(readSetup(in)), faults_(setup_.faults), auto_(setup_.start.autoSend),
          sim_(setup_.start, setup_.faults, logger()) {
        followModule();
    }

    void step() {
        switch (in_.byte() % 7) {
        case 0:
            rawBytes();
            break;
        case 1:
            request(false);
            break;
        case 2:
            request(true);
            break;
        case 3:
            runTo(now_ + in_.byte());
            break;
        case 4:
            runTo(now_ + in_.byte() * 20);
            break;
        case 5: {
            const auto wake = sim_.nextWakeMs();
            runTo(wake ? std::max(now_, *wake) : now_ + 1);
            break;
        }
        case 6:
            changeLine(in_.byte());
            break;
        }
    }

    // Once nothing is left to do, every frame has gone out whole.
    void finish() {
        if (drain() && checksFrames()) {
            FUZZ_CHECK(parsedUpTo_ == sent_.size());
        }
    }

    std::vector<std::string> log;
    Bytes sent_;

private:
    // Runs each wake-up until the module has nothing left to do; false if it never stops
    // (auto-send, flood).
    bool drain() {
        for (int i = 0; i < 100; ++i) {
            const auto wake = sim_.nextWakeMs();
            if (!wake) {
                return true;
            }
            runTo(*wake);
        }
        return false;
    }

    kt26::sim::LogSink logger() {
        return [this](std::int64_t ms, const std::string& line) {
            log.push_back(std::to_string(ms) + " " + line);
        };
    }

    void followModule() {
        const auto& m = sim_.module().active();
        pc_ = {kt26::sim::baudOfCode(m.baudCode), m.stopCode != 0};
    }

    void changeLine(std::uint8_t arg) {
        if (arg < 128) {
            followModule();
            return;
        }
        pc_ = {kt26::sim::baudOfCode(arg % 12), (arg & 0x40) != 0};
    }

    void rawBytes() {
        Bytes bytes(in_.byte() % 32);
        for (auto& b : bytes) {
            b = in_.byte();
        }
        sim_.receive(bytes, now_, pc_);
    }

    Bytes buildRequest() {
        const std::uint8_t how = in_.byte();
        const std::uint8_t address = (how & 3) == 0   ? 0
                                     : (how & 3) == 1 ? sim_.module().active().address
                                                      : in_.byte();
        const std::uint8_t function = kFunctions[(how >> 2) % kFunctions.size()];
        const std::uint16_t reg = (how & 0x20) ? in_.u16() : kRegisters[in_.byte() % 20];
        const std::uint16_t value = (how & 0x40) ? in_.u16() : kValues[in_.byte() % 10];
        Bytes frame = {address,
                       function,
                       static_cast<std::uint8_t>(reg >> 8),
                       static_cast<std::uint8_t>(reg & 0xFF),
                       static_cast<std::uint8_t>(value >> 8),
                       static_cast<std::uint8_t>(value & 0xFF)};
        if ((how & 0x80) == 0) {
            appendCrc(frame);
            return frame;
        }
        // Any bytes at all, as a frame of its own.
        frame.resize(std::size_t(in_.byte() % 40 + (in_.byte() == 0xFF ? 300 : 0)));
        for (auto& b : frame) {
            b = in_.byte();
        }
        return frame;
    }

    // alone: after a quiet line, the request alone, then enough silence to answer it.
    void request(bool alone) {
        Bytes frame = buildRequest();
        if (!alone) {
            sim_.receive(frame, now_, pc_);
            return;
        }
        if (!quietEnough()) {
            sim_.receive(frame, now_, pc_);
            return;
        }
        // Anything pending is answered and sent, and the line falls quiet, unless a pending
        // write has just switched auto-send on.
        runTo(now_ + 1);
        if (!drain()) {
            FUZZ_CHECK(sim_.module().autoSendOn());
            return;
        }
        const std::size_t before = sent_.size();
        const kt26::sim::CommSettings module = sim_.module().active();
        const bool heard = pc_ == kt26::sim::LineSettings{kt26::sim::baudOfCode(module.baudCode),
                                                          module.stopCode != 0};
        sim_.receive(frame, now_, pc_);
        runTo(now_ + kt26::sim::silenceMsAt(kt26::sim::baudOfCode(module.baudCode)));
        if (!drain()) {
            FUZZ_CHECK(sim_.module().autoSendOn()); // this request switched it on
            return;
        }
        checkAnswer(Bytes(sent_.begin() + static_cast<std::ptrdiff_t>(before), sent_.end()), frame,
                    module, heard);
    }

    // Only faults that leave a reply whole and on time, and no unasked frames.
    bool quietEnough() const {
        constexpr unsigned kShaping = (1U << static_cast<unsigned>(Fault::Garbage)) |
                                      (1U << static_cast<unsigned>(Fault::Flood)) |
                                      (1U << static_cast<unsigned>(Fault::BadCrc));
        return !sim_.module().autoSendOn() && (faults_.active & kShaping) == 0;
    }

    void checkAnswer(const Bytes& reply, Bytes frame, const kt26::sim::CommSettings& module,
                     bool heard) {
        if (frame.size() > kFramerKeeps) {
            frame.erase(frame.begin(), frame.end() - kFramerKeeps);
        }
        const bool known = frame.size() >= 2 && (frame[1] == 3 || frame[1] == 4 || frame[1] == 6);
        const bool answered = heard && frame.size() >= 4 && crcGood(frame) &&
                              (frame[0] == 0 || frame[0] == module.address) &&
                              (frame[1] & 0x80) == 0 && (!known || frame.size() == 8) &&
                              !faults_.has(Fault::NoReply);
        if (!answered) {
            FUZZ_CHECK(reply.empty());
            return;
        }
        FUZZ_CHECK(reply.size() >= 5 && crcGood(reply));
        FUZZ_CHECK(reply[0] == module.address);
        if (reply[1] == (frame[1] | 0x80)) {
            FUZZ_CHECK(reply.size() == 5);
            // Under the exception fault its code; otherwise an unknown function is refused as such.
            if (faults_.has(Fault::Exception)) {
                FUZZ_CHECK(reply[2] == faults_.exceptionCode);
            } else if (!known) {
                FUZZ_CHECK(reply[2] == 0x01);
            }
            return;
        }
        FUZZ_CHECK(known && !faults_.has(Fault::Exception) && reply[1] == frame[1]);
        if (frame[1] == 6) {
            // The echo of a broadcast carries the module's own address, and so its own CRC.
            FUZZ_CHECK(reply.size() == 8 &&
                       std::equal(reply.begin() + 1, reply.end() - 2, frame.begin() + 1));
            return;
        }
        const auto count = static_cast<unsigned>(frame[4] << 8 | frame[5]);
        FUZZ_CHECK(reply[2] == 2 * count && reply.size() == 5 + 2 * count);
    }

    // Under split-reply a request that comes within the gap is answered before the earlier
    // reply's second half, so halves interleave; lone requests are still checked whole.
    bool checksFrames() const {
        return !faults_.has(Fault::Garbage) && !faults_.has(Fault::Flood) &&
               !faults_.has(Fault::SplitReply);
    }

    void runTo(std::int64_t t) {
        now_ = std::max(now_, t);
        sim_.advance(now_, pc_);
        const Bytes out = sim_.takeDue(now_);
        auto_ = auto_ || sim_.module().autoSendOn(); // a write to 0x000A may switch it on
        sent_.insert(sent_.end(), out.begin(), out.end());
        const auto wake = sim_.nextWakeMs();
        FUZZ_CHECK(!wake || *wake > now_);
        if (checksFrames()) {
            parseSent();
        }
    }

    void parseSent() {
        while (parsedUpTo_ < sent_.size()) {
            const std::size_t length = frameLength(sent_, parsedUpTo_);
            if (sent_.size() - parsedUpTo_ < 3 || sent_.size() - parsedUpTo_ < length) {
                return; // the rest of a split reply is still to come
            }
            FUZZ_CHECK(length >= 5);
            const Bytes frame(sent_.begin() + static_cast<std::ptrdiff_t>(parsedUpTo_),
                              sent_.begin() + static_cast<std::ptrdiff_t>(parsedUpTo_ + length));
            // The bad-CRC fault shapes replies only; auto-send frames keep their good CRC.
            if (!faults_.has(Fault::BadCrc)) {
                FUZZ_CHECK(crcGood(frame));
            } else if (!auto_) {
                FUZZ_CHECK(!crcGood(frame));
            }
            parsedUpTo_ += length;
        }
    }

    Reader& in_;
    Setup setup_;
    kt26::sim::FaultSettings faults_;
    bool auto_ = false; // auto-send was on at some time
    kt26::sim::Simulator sim_;
    kt26::sim::LineSettings pc_;
    std::int64_t now_ = 0;
    std::size_t parsedUpTo_ = 0;
};

struct Outcome {
    Bytes sent;
    std::vector<std::string> log;
};

Outcome runOnce(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    Run run(in);
    for (std::size_t op = 0; op < kMaxOps && !in.empty(); ++op) {
        run.step();
    }
    run.finish();
    return {run.sent_, run.log};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome first = runOnce(data, size);
    const Outcome second = runOnce(data, size);
    FUZZ_CHECK(first.sent == second.sent && first.log == second.log);
    return 0;
}
