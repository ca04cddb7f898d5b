// SPDX-License-Identifier: MIT
// The client engine on virtual time with the fake transport: requests of every kind (reads of
// one to three registers by 03 and 04, writes by 06, to station 1, to others and to 0, with
// their retries and timeouts), answered by a responder that replies well, late, split, with a
// bad CRC, an exception, another station, a short frame, a wrong echo, garbage around the
// reply or twice; besides, garbage and stale replies at any moment, clock steps, a lost port,
// refused writes, RTU and MBAP framing at several line speeds.
//
// Input: byte 0 picks framing, character time and allowance; then operations of an op byte
// and its arguments. Checked: done() once per request, in order, never inside submit(); every
// write is the request due, after 3.5 characters of silence since the last byte in; an Ok
// result's reply has the request's station, function, byte count and length and a good CRC (a
// write's is its echo), and came whole after the last write, completing at its last byte or,
// once frames came unasked, a settle time later; an exception reply likewise; no
// reply means no byte came after the last write, and then only at its timeout; a result's
// reply is what the engine reported as replied; every byte received is reported once, as a
// reply or as unsolicited, once the line rests.

#include "client/engine.h"
#include "testing/faketransport.h"
#include "testing/virtualclock.h"
#include "tests/fuzz/fuzzcheck.h"
#include "tests/fuzz/fuzzreader.h"
#include "tests/fuzz/fuzzreference.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using kt26::ByteFrame;
using kt26::client::Engine;
using kt26::client::Failure;
using kt26::client::Request;
using kt26::client::Result;
using kt26::client::Transport;
using kt26::fuzz::Reader;
using kt26::testing::FakeTransport;
using kt26::testing::VirtualClock;

namespace {

constexpr std::size_t kMaxOps = 600;
constexpr std::size_t kMaxRequests = 64;
constexpr std::array<std::int64_t, 4> kCharacterUs = {1042, 87, 0, 4167};
constexpr std::array<std::int64_t, 4> kAllowanceUs = {300'000, 20'000, 2'000, 1'000'000};

QByteArray withCrc(QByteArray frame) {
    const std::uint16_t crc =
        kt26::fuzz::referenceCrc(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                 static_cast<std::size_t>(frame.size()));
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

bool crcGood(const ByteFrame& b) {
    if (b.size() < 3) {
        return false;
    }
    const std::uint16_t crc = kt26::fuzz::referenceCrc(b.data(), b.size() - 2);
    return b[b.size() - 2] == (crc & 0xFF) && b[b.size() - 1] == (crc >> 8);
}

QByteArray bytesOf(const ByteFrame& f) {
    return {reinterpret_cast<const char*>(f.data()), static_cast<qsizetype>(f.size())};
}

std::uint8_t at(const QByteArray& b, qsizetype i) {
    return static_cast<std::uint8_t>(b[i]);
}

// How the responder answers each write.
enum class Answer : std::uint8_t {
    None,
    Good,
    BadCrc,
    Exception,
    OtherStation,
    Short,
    GarbageFirst,
    GarbageAfter,
    Twice,
    WrongEcho,
    WrongFunction,
    Count
};

struct Plan {
    Answer answer = Answer::None;
    std::int64_t delayUs = 0;
    int pieces = 1;
    std::int64_t gapUs = 0;
    std::uint8_t arg = 0;
};

struct Tracked {
    Request request;
    QByteArray wire; // as the engine should write it
    bool isWrite = false;
    int maxAttempts = 1;
    int writes = 0;
    std::int64_t lastWriteUs = -1;
    std::size_t streamAtLastWrite = 0;
    int done = 0;
};

class Harness {
public:
    explicit Harness(std::uint8_t config)
        : rtu((config & 1) == 0), characterUs(kCharacterUs[config >> 1 & 3]),
          transport(clock, rtu ? Transport::Framing::Rtu : Transport::Framing::Mbap, characterUs) {
        // Seen before the engine sees them, so a completion can be checked against the stream.
        QObject::connect(&transport, &Transport::received,
                         [this](const QByteArray& b) { onReceived(b); });
        engine = std::make_unique<Engine>(transport, clock);
        engine->setAllowanceUs(kAllowanceUs[config >> 3 & 3]);
        QObject::connect(engine.get(), &Engine::replied, [this](const QByteArray& b) {
            lastReplied = b;
            account(b, -1);
        });
        QObject::connect(engine.get(), &Engine::unsolicited, [this](const QByteArray& b) {
            FUZZ_CHECK(!b.isEmpty());
            account(b, -1);
        });
        QObject::connect(engine.get(), &Engine::sent, [this](const QByteArray& b) {
            FUZZ_CHECK(nextDone < tracked.size() && b == tracked[nextDone].wire);
        });
        transport.onWrite = [this](const QByteArray& b) { onWrite(b); };
        (void)transport.open();
    }

    ~Harness() { transport.onWrite = nullptr; }

    void submit(Reader& in) {
        if (tracked.size() >= kMaxRequests) {
            return;
        }
        const std::uint8_t kind = in.byte();
        const std::uint8_t options = in.byte();
        const std::uint8_t stationPick = options & 3;
        const std::uint8_t station = stationPick == 0   ? 0
                                     : stationPick == 3 ? static_cast<std::uint8_t>(in.byte())
                                                        : 1;
        QByteArray pdu;
        std::size_t replyLength = 0;
        Tracked t;
        pdu.append(static_cast<char>(station));
        if (kind % 4 == 3) {
            t.isWrite = true;
            pdu.append('\x06');
            pdu.append(static_cast<char>(0));
            pdu.append(static_cast<char>(in.byte() % 0x40));
            pdu.append(static_cast<char>(in.byte()));
            pdu.append(static_cast<char>(in.byte()));
            replyLength = 8;
        } else {
            const int count = 1 + kind % 4 % 3; // 1, 2, 3 registers
            pdu.append((kind & 4) != 0 ? '\x04' : '\x03');
            pdu.append(static_cast<char>(kind >> 3 & 3));
            pdu.append(static_cast<char>(in.byte()));
            pdu.append(static_cast<char>(0));
            pdu.append(static_cast<char>(count));
            replyLength = static_cast<std::size_t>(5 + 2 * count);
        }
        const QByteArray frame = withCrc(pdu);
        t.request.frame = ByteFrame(frame.begin(), frame.end());
        t.request.replyLength = replyLength;
        t.request.retries = (options >> 2 & 3) == 3 ? -1 : options >> 2 & 3;
        t.request.timeoutUs = (options & 0x10) != 0 ? std::int64_t{in.byte()} * 1000 : 0;
        t.wire = rtu ? frame : pdu;
        const int retries = t.request.retries >= 0 ? t.request.retries : (t.isWrite ? 0 : 1);
        // A read an auto-send frame could answer may be asked again to prove its answer, in
        // each round: the first, one a retry, one after each wait that met two answers.
        t.maxAttempts = (1 + retries + Engine::kMostConfirmations) *
                        (t.isWrite ? 1 : 1 + Engine::kMostConfirmations);
        tracked.push_back(t);
        const std::size_t index = tracked.size() - 1;
        inSubmit = true;
        engine->submit(t.request, [this, index](const Result& r) { onDone(index, r); });
        inSubmit = false;
    }

    void setPlan(Reader& in) {
        const std::uint8_t a = in.byte();
        plan.answer = static_cast<Answer>(a % static_cast<std::uint8_t>(Answer::Count));
        const std::uint8_t d = in.byte();
        // Mostly prompt, sometimes past any timeout.
        plan.delayUs = (d & 0x80) != 0 ? std::int64_t{d & 0x7F} * 20'000 : std::int64_t{d} * 200;
        const std::uint8_t s = in.byte();
        plan.pieces = 1 + s % 4;
        plan.gapUs = std::int64_t{s >> 2} * 100;
        plan.arg = in.byte();
    }

    // Bytes nobody asked for: garbage, or a stale copy of a reply to an earlier request.
    void deliverStray(Reader& in, bool stale) {
        QByteArray b;
        if (stale && !tracked.empty()) {
            b = goodReply(tracked[in.byte() % tracked.size()].wire);
        } else {
            const auto garbage = in.take(1 + in.byte() % 48);
            b = QByteArray(reinterpret_cast<const char*>(garbage.data()),
                           static_cast<qsizetype>(garbage.size()));
        }
        if (b.isEmpty()) {
            return; // a transport never reports nothing
        }
        const std::uint8_t when = in.byte();
        if (when == 0) {
            transport.deliver(b);
            clock.settle();
        } else {
            transport.deliverAfter(std::int64_t{when} * 100, b);
        }
    }

    void advance(std::int64_t us) { clock.advanceUs(us); }

    void loseOrReopen() {
        if (transport.isOpen()) {
            transport.lose();
        } else {
            (void)transport.open();
        }
        clock.settle();
    }

    void refuseWrites(bool refuse) { transport.refuseWrites = refuse; }

    // No more answers; everything queued times out, every late byte arrives and is reported.
    void drain() {
        plan.answer = Answer::None;
        transport.refuseWrites = false;
        clock.advanceUntilUs([this] { return clock.pending() == 0; }, 3'600'000'000);
        FUZZ_CHECK(clock.pending() == 0);
        for (const Tracked& t : tracked) {
            FUZZ_CHECK(t.done == 1);
        }
        FUZZ_CHECK(!engine->busy());
        for (std::size_t v = 0; v < balance.size(); ++v) {
            FUZZ_CHECK(balance[v] == 0);
        }
    }

private:
    void account(const QByteArray& b, int sign) {
        for (const char c : b) {
            balance[static_cast<std::uint8_t>(c)] += sign;
            // Never more of a byte value reported than received.
            FUZZ_CHECK(balance[static_cast<std::uint8_t>(c)] >= 0);
        }
    }

    void onReceived(const QByteArray& b) {
        FUZZ_CHECK(!b.isEmpty());
        stream.append(b);
        lastByteInUs = clock.nowUs();
        account(b, +1);
    }

    void onWrite(const QByteArray& b) {
        FUZZ_CHECK(!inSubmit);
        FUZZ_CHECK(nextDone < tracked.size());
        Tracked& t = tracked[nextDone];
        FUZZ_CHECK(b == t.wire);
        FUZZ_CHECK(++t.writes <= t.maxAttempts);
        const std::int64_t now = clock.nowUs();
        if (lastByteInUs >= 0) {
            FUZZ_CHECK(now >= lastByteInUs + characterUs * 7 / 2);
        }
        t.lastWriteUs = now;
        t.streamAtLastWrite = static_cast<std::size_t>(stream.size());
        respond(b);
    }

    QByteArray goodReply(const QByteArray& wire) const {
        QByteArray r;
        r.append(wire[0]);
        r.append(wire[1]);
        if (at(wire, 1) == 0x06) {
            r.append(wire.mid(2, 4));
        } else {
            const int count = at(wire, 5);
            r.append(static_cast<char>(2 * count));
            for (int i = 0; i < 2 * count; ++i) {
                r.append(static_cast<char>(at(wire, 3) + i * 37));
            }
        }
        return rtu ? withCrc(r) : r;
    }

    QByteArray pduOf(QByteArray frame) const { return rtu ? frame.chopped(2) : frame; }
    QByteArray framed(const QByteArray& pdu) const { return rtu ? withCrc(pdu) : pdu; }

    void respond(const QByteArray& wire) {
        const QByteArray good = goodReply(wire);
        QByteArray reply;
        switch (plan.answer) {
        case Answer::None:
        case Answer::Count:
            return;
        case Answer::Good:
            reply = good;
            break;
        case Answer::BadCrc:
            reply = good;
            reply[plan.arg % reply.size()] =
                static_cast<char>(at(reply, plan.arg % reply.size()) ^ (1 << (plan.arg >> 5)));
            break;
        case Answer::Exception: {
            QByteArray pdu;
            pdu.append(wire[0]);
            pdu.append(static_cast<char>(at(wire, 1) | 0x80));
            pdu.append(static_cast<char>(plan.arg));
            reply = framed(pdu);
            break;
        }
        case Answer::OtherStation: {
            QByteArray pdu = pduOf(good);
            pdu[0] = static_cast<char>(at(pdu, 0) + 1 + plan.arg % 254);
            reply = framed(pdu);
            break;
        }
        case Answer::Short: {
            QByteArray pdu = pduOf(good).left(2);
            pdu.append(static_cast<char>(0));
            reply = framed(pdu);
            break;
        }
        case Answer::GarbageFirst:
            reply = QByteArray(1 + plan.arg % 9, static_cast<char>(plan.arg)) + good;
            break;
        case Answer::GarbageAfter:
            reply = good + QByteArray(1 + plan.arg % 9, static_cast<char>(plan.arg));
            break;
        case Answer::Twice:
            reply = good + good;
            break;
        case Answer::WrongEcho: {
            QByteArray pdu = pduOf(good);
            pdu[pdu.size() - 1] = static_cast<char>(at(pdu, pdu.size() - 1) ^ 1);
            reply = framed(pdu);
            break;
        }
        case Answer::WrongFunction: {
            QByteArray pdu = pduOf(good);
            pdu[1] = static_cast<char>(at(pdu, 1) ^ (1 + plan.arg % 0x7F));
            reply = framed(pdu);
            break;
        }
        }
        // Cut anywhere: piece sizes from the plan's argument.
        qsizetype from = 0;
        for (int i = 0; i < plan.pieces && from < reply.size(); ++i) {
            const qsizetype left = reply.size() - from;
            const qsizetype size =
                i + 1 == plan.pieces ? left : std::min<qsizetype>(left, 1 + (plan.arg >> i) % 6);
            transport.deliverAfter(plan.delayUs + i * plan.gapUs, reply.mid(from, size));
            from += size;
        }
    }

    void onDone(std::size_t index, const Result& r) {
        FUZZ_CHECK(!inSubmit);
        FUZZ_CHECK(index == nextDone);
        Tracked& t = tracked[index];
        FUZZ_CHECK(++t.done == 1);
        ++nextDone;
        // A refused write counts as a try.
        FUZZ_CHECK(r.attempts == t.writes + (r.failure == Failure::WriteFailed ? 1 : 0));
        FUZZ_CHECK(r.attempts <= t.maxAttempts);
        if (!r.reply.empty()) {
            FUZZ_CHECK(bytesOf(r.reply) == lastReplied);
        }
        const std::uint8_t station = at(t.wire, 0);
        const std::uint8_t function = at(t.wire, 1);
        const std::size_t crc = rtu ? 2 : 0;
        const ByteFrame& b = r.reply;
        switch (r.failure) {
        case Failure::None:
        case Failure::Exception: {
            const bool exception = r.failure == Failure::Exception;
            FUZZ_CHECK(t.writes > 0);
            FUZZ_CHECK(b.size() == (exception ? 3 + crc : t.request.replyLength - 2 + crc));
            FUZZ_CHECK(station == 0 || b[0] == station);
            FUZZ_CHECK(r.station == b[0]);
            FUZZ_CHECK(!rtu || crcGood(b));
            if (exception) {
                FUZZ_CHECK(b[1] == (function | 0x80) && r.exceptionCode == b[2]);
            } else if (t.isWrite) {
                FUZZ_CHECK(bytesOf(b) == t.wire);
            } else {
                FUZZ_CHECK(b[1] == function && b[2] == 2 * at(t.wire, 5));
            }
            // Whole, after the last write, and completed by its last byte; or, where a frame
            // heard unasked could stand in for it, a settle time after the write, alone.
            FUZZ_CHECK(stream.indexOf(bytesOf(b), static_cast<qsizetype>(t.streamAtLastWrite)) >=
                       0);
            if (r.settled) {
                FUZZ_CHECK(!exception && engine->unaskedCouldAnswer(t.request));
                FUZZ_CHECK(r.elapsedUs >= engine->settleUs(t.request)); // before the proof
            } else {
                // Later only while a reply is still owed.
                FUZZ_CHECK(lastByteInUs <= clock.nowUs());
            }
            // A one-register reply, the shape of an auto-send frame, was proven by a second
            // request.
            FUZZ_CHECK(r.proven || exception || !rtu || t.isWrite || t.request.replyLength != 7);
            break;
        }
        case Failure::NoReply: {
            FUZZ_CHECK(b.empty() && t.writes > 0);
            // At its timeout; later only while replies are owed by a module seen answering
            // late, whose bytes may come meanwhile.
            const std::int64_t timeoutAt =
                t.lastWriteUs + t.wire.size() * characterUs + engine->timeoutFor(t.request);
            FUZZ_CHECK(clock.nowUs() >= timeoutAt);
            if (clock.nowUs() == timeoutAt) {
                FUZZ_CHECK(static_cast<std::size_t>(stream.size()) == t.streamAtLastWrite);
            }
        } break;
        case Failure::WrongStation:
            FUZZ_CHECK(!b.empty() && station != 0 && r.station == b[0] && b[0] != station);
            break;
        case Failure::NotOpen:
        case Failure::WriteFailed:
            FUZZ_CHECK(b.empty());
            break;
        default:
            break;
        }
    }

public:
    const bool rtu;
    const std::int64_t characterUs;

private:
    VirtualClock clock;
    FakeTransport transport;
    std::unique_ptr<Engine> engine;
    std::vector<Tracked> tracked;
    std::size_t nextDone = 0;
    bool inSubmit = false;
    Plan plan;
    QByteArray stream; // every byte received, in order
    QByteArray lastReplied;
    std::int64_t lastByteInUs = -1;
    std::array<long, 256> balance{}; // received minus reported, by byte value
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    Harness h(in.byte());
    for (std::size_t op = 0; op < kMaxOps && !in.empty(); ++op) {
        const std::uint8_t code = in.byte();
        switch (code % 10) {
        case 0:
        case 1:
            h.submit(in);
            break;
        case 2:
            h.setPlan(in);
            break;
        case 3:
            h.deliverStray(in, false);
            break;
        case 4:
            h.deliverStray(in, true);
            break;
        case 5: // within a frame's time
            h.advance(std::int64_t{in.byte()} * 50);
            break;
        case 6: // up to past a timeout
            h.advance(std::int64_t{in.u16le()} * 20);
            break;
        case 7:
            h.loseOrReopen();
            break;
        case 8:
            h.refuseWrites((in.byte() & 7) == 0);
            break;
        case 9:
            h.advance(std::int64_t{in.byte()} * 10'000);
            break;
        }
    }
    h.drain();
    return 0;
}
