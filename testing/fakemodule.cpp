// SPDX-License-Identifier: MIT
#include "testing/fakemodule.h"

#include "codec/frame.h"
#include "protocol/modulelists.h"

namespace kt26::testing {

namespace {

// Plays the module for fake transports on virtual time. A write on a transport reaches onRequest,
// which drops what the module would not hear, gets the reply from answer and schedules its
// delivery. Written line settings wait in regs_ while inUse_ decides what is heard; restart copies
// the former into the latter. An accepted restart or reset leaves its work in afterReply_, which
// runs once the reply is scheduled, so that reply is still built and timed with the old settings.
constexpr std::uint16_t kStation = 0x0001;
constexpr std::uint16_t kRate = 0x0003;
constexpr std::uint16_t kStop = 0x0008;
constexpr std::uint16_t kParity = 0x0009;
constexpr std::uint16_t kRestart = 0x0025;
constexpr std::uint16_t kReset = 0x0109;
constexpr std::uint8_t kIllegalAddress = 0x02;
constexpr std::uint8_t kIllegalValue = 0x03;

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (const int v : values) {
        out.append(char(v & 0xFF));
    }
    return out;
}

QByteArray withCrc(QByteArray frame) {
    ByteFrame f(frame.begin(), frame.end());
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;
    GetCRC(f, f.size(), lo, hi);
    frame.append(char(lo));
    frame.append(char(hi));
    return frame;
}

std::uint16_t word(const QByteArray& b, int at) {
    return static_cast<std::uint16_t>(std::uint8_t(b[at]) << 8 | std::uint8_t(b[at + 1]));
}

// Rounds up to whole microseconds: 10 bits at 9600 bit/s are 1041.7 us and give 1042. The rate
// must not be 0.
std::int64_t characterUs(const LineSettings& line) {
    return (std::int64_t{line.bitsPerCharacter()} * 1'000'000 + line.rate - 1) / line.rate;
}

QByteArray exception(std::uint8_t station, std::uint8_t function, std::uint8_t code) {
    return withCrc(bytesOf({station, function | 0x80, code}));
}

} // namespace

FakeModule::FakeModule(VirtualClock& clock, Line inUse, std::uint16_t hardwareId)
    : clock_(clock), inUse_(inUse) {
    // The register values of a module out of its box.
    regs_ = {{0x0000, 10253}, {0x0002, 0},     {0x0004, 0}, {0x0005, 300},        {0x0007, 0x00},
             {0x000A, 253},   {0x000B, 10},    {0x000C, 0}, {0x0021, hardwareId}, {0x003C, 1000},
             {0x0050, 0},     {0x0190, 10253}, {0x0334, 0}, {0x0335, 10253}};
    regs_[kStation] = inUse.station;
    // The register holds 0 for one stop bit and 2 for two; restart reads back 0 as one and
    // anything else as two.
    regs_[kStop] = static_cast<std::uint16_t>(inUse.line.stopBits == 2 ? 2 : 0);
    regs_[kParity] = static_cast<std::uint16_t>(inUse.line.parity);
    // The rate register holds an index into kModuleRates, which restart uses to find the rate
    // again.
    for (std::size_t i = 0; i < kModuleRates.size(); ++i) {
        if (kModuleRates[i].rate == inUse.line.rate) {
            regs_[kRate] = static_cast<std::uint16_t>(i);
        }
    }
    poweredUpUs_ = clock.nowUs();
}

std::uint16_t FakeModule::reg(std::uint16_t address) const {
    const auto it = regs_.find(address);
    return it == regs_.end() ? 0 : it->second;
}

std::unique_ptr<client::Transport> FakeModule::transportAt(const LineSettings& line) {
    auto t =
        std::make_unique<FakeTransport>(clock_, client::Transport::Framing::Rtu, characterUs(line));
    opened.append(line);
    FakeTransport* raw = t.get();
    // The callback belongs to the transport that raw points to, so it cannot outlive it. The line
    // is captured by value: the transport keeps the settings it was opened at when the module's
    // change.
    t->onWrite = [this, raw, line](const QByteArray& bytes) { onRequest(*raw, line, bytes); };
    return t;
}

bool FakeModule::matches(const LineSettings& line) const {
    return line.rate == inUse_.line.rate && line.parity == inUse_.line.parity &&
           line.stopBits == inUse_.line.stopBits;
}

void FakeModule::onRequest(FakeTransport& t, const LineSettings& line, const QByteArray& bytes) {
    if (dead_ || !matches(line) || clock_.nowUs() < deafUntilUs_) {
        return;
    }
    const ByteFrame f(bytes.begin(), bytes.end());
    // A request is 8 bytes: station, function, two words and the CRC. Station 0 is heard too,
    // whatever the module's own number.
    if (bytes.size() != 8 || !CheckCRC(f) ||
        (bytes[0] != 0 && std::uint8_t(bytes[0]) != inUse_.station)) {
        return;
    }
    heard.append(bytes);
    // A negative count never reaches 0, so the answers do not run out.
    if (answersLeft == 0) {
        return;
    }
    if (answersLeft > 0) {
        --answersLeft;
    }
    const QByteArray reply = answer(bytes);
    if (reply.isEmpty()) {
        return;
    }
    // With 1042 us a character, an 8-byte request, the default turnaround and a 7-byte reply take
    // 8336 + 2000 + 7294 = 17630 us.
    const std::int64_t c = characterUs(line);
    // The request is on the wire first, then the turnaround, then the reply's last byte.
    t.deliverAfter(c * bytes.size() + turnaroundUs + c * reply.size(), reply);
    if (afterReply_) {
        // Moved out and cleared before the call, so that the action runs once and not again after
        // the next reply.
        const auto then = std::move(afterReply_);
        afterReply_ = nullptr;
        then();
    }
}

QByteArray FakeModule::answer(const QByteArray& req) {
    const auto station = inUse_.station;
    const auto function = std::uint8_t(req[1]);
    const std::uint16_t address = word(req, 2);
    const std::uint16_t value = word(req, 4);
    // For a read, value is the number of registers. An address without an entry reads as 0 and
    // gives no exception.
    if (function == 0x03 || function == 0x04) {
        QByteArray out = bytesOf({station, function, value * 2});
        for (std::uint16_t i = 0; i < value; ++i) {
            const std::uint16_t v = reg(static_cast<std::uint16_t>(address + i));
            out.append(char(v >> 8));
            out.append(char(v & 0xFF));
        }
        return withCrc(out);
    }
    if (function != 0x06) {
        return exception(station, function, 0x01);
    }
    // The echo carries the module's own station, even when the request went to station 0.
    const QByteArray echo =
        withCrc(QByteArray(req.constData(), 6).replace(0, 1, QByteArray(1, char(station))));
    if (address == kRestart) {
        if (value != kRestartKey) {
            return exception(station, function, kIllegalValue);
        }
        afterReply_ = [this] { restart(); };
        return echo;
    }
    if (address == kReset) {
        // The limit is inclusive: a reset at exactly 2,000,000 us is taken, one microsecond later
        // it is refused. A restart that answers again opens a new window.
        if (value != kResetKey || clock_.nowUs() - poweredUpUs_ > kResetWindowUs) {
            return exception(station, function, kIllegalValue);
        }
        // Unlike written settings, the reset changes the line in use without a restart, and the
        // registers are brought into step with it.
        afterReply_ = [this] {
            inUse_ = Line{};
            regs_[kStation] = 1;
            regs_[kRate] = 5;
            regs_[kParity] = 0;
            regs_[kStop] = 0;
        };
        return echo;
    }
    // Only registers that have an entry can be written, and 0x0021, the hardware id, refuses
    // writes.
    if (!regs_.contains(address) || address == 0x0021) {
        return exception(station, function, kIllegalAddress);
    }
    // The echo still shows the requested value when storesInstead is set, so only a read shows
    // what was stored.
    regs_[address] = storesInstead.value_or(value);
    return echo;
}

void FakeModule::restart() {
    if (silentAfterRestart) {
        dead_ = true;
        return;
    }
    // The reset window opens at the restart itself, not when the deafness ends: with the default
    // 200,000 us, 1.8 s of it can be used. Both times are set even when the old settings are kept.
    deafUntilUs_ = clock_.nowUs() + restartUs;
    poweredUpUs_ = clock_.nowUs();
    if (keepsOldSettings) {
        return;
    }
    inUse_.station = static_cast<std::uint8_t>(regs_[kStation]);
    inUse_.line.rate = kModuleRates.at(regs_[kRate]).rate;
    inUse_.line.parity = static_cast<Parity>(regs_[kParity]);
    inUse_.line.stopBits = regs_[kStop] == 0 ? 1 : 2;
}

} // namespace kt26::testing
