// SPDX-License-Identifier: MIT
// The link's framing in virtual time: bytes arrive at random moments in random sizes, the
// clock moves on by random steps, and the owner takes the data at random moments (or in
// OnComm), closes and reopens the port, writes, or loses the device.
//
// Input: 4 bytes of start tick (so the 32-bit tick wrap is reached), then operations of an op
// byte and its arguments. Checked after every step: DataLen never exceeds the 20480-byte
// buffer; GetData returns exactly the bytes the link read since the previous GetData, in order,
// up to that limit (one byte when there were none); the serial library hands out the bytes fed
// in order; OnComm comes once per idle gap, only after more than 100 ms without bytes, and
// always by the poll 150 ms after the last read while the poll timer runs.

#include "link/ccomm.h"
#include "testing/fakeseriallibrary.h"
#include "tests/fuzz/fuzzcheck.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

using kt26::Bytes;

namespace {

constexpr int kPort = 1;
constexpr std::size_t kBufferLimit = kt26::cComm::kRxBufferSize;
constexpr std::uint32_t kIdleMs = 100;
constexpr std::int64_t kAnnounceByMs = 150; // third 50 ms poll after the read
constexpr std::size_t kMaxOps = 4000;
constexpr std::array<int, 5> kRates = {9600, 115200, 300, 921600, 56000};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t u16() { return byte() | std::uint32_t{byte()} << 8; }
    std::uint32_t u32() { return u16() | u16() << 16; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Read {
    std::int64_t at;
    std::uint32_t tick;
    Bytes bytes;
};

// Passes everything to the fake and shows the harness each read the link makes, and when.
class TapLibrary final : public kt26::SerialLibrary {
public:
    TapLibrary(kt26::FakeSerialLibrary& fake, const kt26::testing::VirtualClock& clock)
        : fake_(fake), clock_(clock) {}
    std::vector<Read> reads;

    int sio_read(int port, std::uint8_t* buf, int len) override {
        const int n = fake_.sio_read(port, buf, len);
        FUZZ_CHECK(n <= len);
        if (n > 0) {
            reads.push_back({clock_.nowMs(), clock_.tickCount(), Bytes(buf, buf + n)});
        }
        return n;
    }
    int sio_open(int port) override { return fake_.sio_open(port); }
    int sio_close(int port) override { return fake_.sio_close(port); }
    int sio_ioctl(int port, int baudCode, int mode) override {
        return fake_.sio_ioctl(port, baudCode, mode);
    }
    int sio_flowctrl(int port, int mode) override { return fake_.sio_flowctrl(port, mode); }
    int sio_DTR(int port, int state) override { return fake_.sio_DTR(port, state); }
    int sio_RTS(int port, int state) override { return fake_.sio_RTS(port, state); }
    int sio_getbaud(int port) override { return fake_.sio_getbaud(port); }
    int sio_write(int port, const std::uint8_t* buf, int len) override {
        return fake_.sio_write(port, buf, len);
    }
    int sio_GetWriteTimeouts(int port, std::uint32_t& ms) override {
        return fake_.sio_GetWriteTimeouts(port, ms);
    }
    int sio_SetWriteTimeouts(int port, std::uint32_t ms) override {
        return fake_.sio_SetWriteTimeouts(port, ms);
    }
    kt26::PortError lastError(int port) const override { return fake_.lastError(port); }
    kt26::PortDescription describe(int port) const override { return fake_.describe(port); }

private:
    kt26::FakeSerialLibrary& fake_;
    const kt26::testing::VirtualClock& clock_;
};

class Harness {
public:
    explicit Harness(std::uint32_t startTick)
        : clock(startTick), timer(clock.createTimer()), fake(clock), tap(fake, clock),
          comm(tap, clock) {
        fake.addPort(kPort);
        comm.InitObject(*timer);
        comm.OnComm.connect([this] { onComm(); });
        comm.OnPortLost.connect([this](const kt26::PortError&) { onPortLost(); });
        FUZZ_CHECK(comm.OpenComm(kPort, 9600, 0, 0) == kt26::OpenStatus::Opened);
    }

    void arrive(std::size_t count, std::int64_t gapMs) {
        // Each arrival is due no earlier than the one before, so the stream keeps its order.
        lastDue = std::max(lastDue, clock.nowMs()) + gapMs;
        Bytes bytes(count);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(serial ^ (serial >> 8));
            ++serial;
        }
        fake.arrive(kPort, bytes, lastDue - clock.nowMs());
        // A closed port keeps what arrives for its next open; a lost device never gives it.
        if (!lost) {
            unread.insert(unread.end(), bytes.begin(), bytes.end());
        }
    }

    void advance(std::int64_t ms) {
        clock.advanceMs(ms);
        settle();
    }

    void take() {
        const std::size_t before = static_cast<std::size_t>(comm.DataLen());
        const Bytes got = comm.GetData();
        FUZZ_CHECK(comm.DataLen() == 0);
        if (sinceGet.empty()) {
            FUZZ_CHECK(before == 0 && got.size() == 1);
            return;
        }
        const std::size_t kept = std::min(sinceGet.size(), kBufferLimit);
        FUZZ_CHECK(before == kept && got.size() == kept);
        FUZZ_CHECK(std::equal(got.begin(), got.end(), sinceGet.begin()));
        sinceGet.clear();
    }

    void closeOrOpen(std::uint8_t arg) {
        if (comm.PortOpen()) {
            if (arg & 1) {
                FUZZ_CHECK(comm.OpenComm(kPort, 9600, 0, 0) == kt26::OpenStatus::AlreadyOpen);
                FUZZ_CHECK(comm.PortOpen());
                return;
            }
            comm.CloseComm();
            FUZZ_CHECK(!comm.PortOpen());
            unread.clear(); // closing the port drops what it still held
            return;
        }
        const int rate = kRates[(arg >> 1) % kRates.size()];
        const auto status = comm.OpenComm(kPort, rate, arg >> 5 & 1, (arg >> 6) % 3);
        if (rate == 56000) {
            FUZZ_CHECK(status == kt26::OpenStatus::UnknownRate && !comm.PortOpen());
        } else {
            FUZZ_CHECK(status ==
                           (lost ? kt26::OpenStatus::LibraryFailed : kt26::OpenStatus::Opened) &&
                       comm.PortOpen() == !lost);
            if (status == kt26::OpenStatus::Opened) {
                enabledAt = clock.nowMs(); // the polls start afresh from here
            }
        }
    }

    void send(std::uint8_t arg) {
        if (arg == 0xFF && !lost) {
            fake.loseDevice(kPort);
            lost = true;
            unread.clear();
            return;
        }
        const Bytes frame(1 + arg % 16, arg);
        const bool wasOpen = comm.PortOpen();
        const bool whole = comm.SendData(frame);
        FUZZ_CHECK(whole == (wasOpen && !lost));
        if (whole) {
            FUZZ_CHECK(fake.written(kPort).back() == frame);
        }
        settle();
    }

    // Reads until everything fed is read, then lets the last frame be announced and taken.
    void drain() {
        if (comm.PortOpen() && !lost) {
            const std::int64_t limit = std::max<std::int64_t>(0, lastDue - clock.nowMs()) +
                                       static_cast<std::int64_t>(unread.size()) + 1000;
            clock.advanceUntilMs([this] { return unread.empty(); }, limit);
            settle();
            FUZZ_CHECK(unread.empty());
        }
        advance(kAnnounceByMs + 50);
        take();
    }

    bool takeInOnComm = false;

private:
    // Moves what the link read into the model.
    void absorbReads() {
        for (const Read& read : tap.reads) {
            const Bytes& chunk = read.bytes;
            FUZZ_CHECK(chunk.size() <= unread.size());
            FUZZ_CHECK(std::equal(chunk.begin(), chunk.end(), unread.begin()));
            unread.erase(unread.begin(),
                         unread.begin() + static_cast<std::ptrdiff_t>(chunk.size()));
            sinceGet.insert(sinceGet.end(), chunk.begin(), chunk.end());
            lastReadAt = read.at;
            lastReadTick = read.tick;
            announced = false;
        }
        tap.reads.clear();
        FUZZ_CHECK(comm.DataLen() >= 0);
        FUZZ_CHECK(static_cast<std::size_t>(comm.DataLen()) ==
                   std::min(sinceGet.size(), kBufferLimit));
    }

    // Polls every 50 ms from the last open: read at T, OnComm at the first poll after T + 100,
    // which is T + 150 at the latest, or the first poll after a reopen that came later.
    void settle() {
        absorbReads();
        const std::int64_t due = std::max(lastReadAt + kAnnounceByMs, enabledAt + 50);
        if (lastReadAt >= 0 && timer->enabled() && clock.nowMs() >= due) {
            FUZZ_CHECK(announced);
        }
    }

    void onComm() {
        absorbReads();
        FUZZ_CHECK(lastReadAt >= 0 && !announced);
        // By the wrapping tick count the link itself uses, and by the unwrapped clock.
        FUZZ_CHECK(clock.tickCount() - lastReadTick > kIdleMs);
        FUZZ_CHECK(clock.nowMs() - lastReadAt > static_cast<std::int64_t>(kIdleMs));
        announced = true;
        if (takeInOnComm) {
            take();
        }
    }

    void onPortLost() {
        FUZZ_CHECK(lost && !comm.PortOpen() && !portLostSeen);
        portLostSeen = true;
    }

    kt26::testing::VirtualClock clock;
    // The poll timer is the window's and outlives the link, which disables it when destroyed.
    std::unique_ptr<kt26::Timer> timer;
    kt26::FakeSerialLibrary fake;
    TapLibrary tap;
    kt26::cComm comm;

    std::deque<std::uint8_t> unread; // fed to the port, not yet read by the link
    std::vector<std::uint8_t> sinceGet;
    std::int64_t lastDue = 0;
    std::int64_t lastReadAt = -1;
    std::uint32_t lastReadTick = 0;
    std::int64_t enabledAt = 0;
    bool announced = true;
    bool lost = false;
    bool portLostSeen = false;
    std::uint32_t serial = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    Harness h(in.u32());
    for (std::size_t op = 0; op < kMaxOps && !in.empty(); ++op) {
        const std::uint8_t code = in.byte();
        switch (code % 8) {
        case 0: // a few bytes
            h.arrive(1 + in.byte() % 32, in.byte() % 64);
            break;
        case 1: // a large burst, a flood past the buffer in a few steps
            h.arrive(1 + in.u16() % 8192, in.byte());
            break;
        case 2:
            h.advance(in.byte());
            break;
        case 3:
            h.advance(in.byte() * 10);
            break;
        case 4:
            h.take();
            break;
        case 5:
            h.takeInOnComm = (in.byte() & 1) != 0;
            break;
        case 6:
            h.closeOrOpen(in.byte());
            break;
        case 7:
            h.send(in.byte());
            break;
        }
    }
    h.drain();
    return 0;
}
