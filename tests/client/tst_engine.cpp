// SPDX-License-Identifier: MIT
// The request engine on virtual time with the fake transport: completion at the last byte,
// timeouts, retries, late and unsolicited bytes, exceptions, wrong stations, silence between
// frames, a lost port and MBAP framing.

#include "client/engine.h"
#include "testing/faketransport.h"
#include "testing/virtualclock.h"

#include <QSignalSpy>
#include <QtTest>
#include <optional>

using namespace kt26;
using namespace kt26::client;
using kt26::testing::FakeTransport;
using kt26::testing::VirtualClock;

namespace {

constexpr std::int64_t kChar = FakeTransport::kCharacter9600Us;

// Modbus CRC-16 written out here, so the frames do not lean on the codec under test.
QByteArray withCrc(const char* hex) {
    QByteArray f = QByteArray::fromHex(hex);
    std::uint16_t crc = 0xFFFF;
    for (const char c : f) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                  : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    f.append(static_cast<char>(crc & 0xFF));
    f.append(static_cast<char>(crc >> 8));
    return f;
}

ByteFrame frameOf(const QByteArray& b) {
    return ByteFrame(b.begin(), b.end());
}

Request read(const char* hex, std::size_t replyLength = 7, int retries = -1) {
    return {frameOf(withCrc(hex)), replyLength, retries, 0};
}

const char* const kReadTemp = "01 03 00 0A 00 01";
const char* const kTempReply = "01 03 02 00 FD";

struct Rig {
    VirtualClock clock;
    FakeTransport transport{clock};
    Engine engine{transport, clock};
    std::vector<Result> results;
    std::vector<std::int64_t> doneAtUs;

    explicit Rig(FakeTransport::Framing framing = FakeTransport::Framing::Rtu)
        : transport(clock, framing) {
        (void)transport.open();
    }

    void submit(Request r) {
        engine.submit(std::move(r), [this](const Result& res) {
            results.push_back(res);
            doneAtUs.push_back(clock.nowUs());
        });
    }
    // Answers each write with `reply` split into `pieces`, the first `delayUs` after the
    // write and the rest one character apart.
    void answer(const QByteArray& reply, std::int64_t delayUs = 2000, int pieces = 1) {
        transport.onWrite = [this, reply, delayUs, pieces](const QByteArray&) {
            const qsizetype step = (reply.size() + pieces - 1) / pieces;
            for (int i = 0; i < pieces; ++i) {
                transport.deliverAfter(delayUs + i * kChar, reply.mid(i * step, step));
            }
        };
    }
    bool runUntilDone(std::size_t count = 1, std::int64_t limitUs = 5'000'000) {
        return clock.advanceUntilUs([&] { return results.size() >= count; }, limitUs);
    }
};

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void completesAtTheLastByte_data();
    void completesAtTheLastByte();
    void defaultTimeoutIsWireTimePlusAllowance();
    void retriesByDefault_data();
    void retriesByDefault();
    void failuresByName_data();
    void failuresByName();
    void shorterWholeReplyFailsAtOnce();
    void replyFoundBehindBytesThatCannotBeOne();
    void garbageFailsAtTheTimeout();
    void exceptionIsNotRetried();
    void broadcastTakesAnyStation();
    void lateReplyIsUnsolicitedNeverTheNextReply();
    void bytesBeforeARequestAreDrained();
    void slowModuleNeverAnswersTheNextRequest();
    void owedReplyThatNeverComesCostsOneTimeout();
    void runEndsOnlyWhenNothingIsOwed_data();
    void runEndsOnlyWhenNothingIsOwed();
    void shortLooksAtASlowModuleNeverShiftTheReplies();
    void unsolicitedFramesCutAtSilenceThenNothingWakes();
    void bytesAfterTheReplyAreUnsolicited();
    void bytesAfterAFailedFrameAreUnsolicited_data();
    void bytesAfterAFailedFrameAreUnsolicited();
    void autoSendWithTheReplyIsNeverTakenForIt_data();
    void autoSendWithTheReplyIsNeverTakenForIt();
    void autoSendCrossingTheRequestIsNeverTakenForIt();
    void settleOnlyWhereAnAutoSendCouldAnswer();
    void readsKeepClearOfTheAutoSendPace();
    void silenceBetweenFrames();
    void oneTransactionAtATime();
    void lostPortFailsCurrentAndQueued();
    void notOpenAndRefusedWrites();
    void heldUntilTheTransportHasOpened();
    void mbapFramingSkipsTheCrc();
};

// A reply completes when its last byte arrives, however it is cut, with no wait for a gap. A
// one-register reply has the shape of an auto-send frame: it completes at the last byte of the
// same answer to a second request.
void TestEngine::completesAtTheLastByte_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("writes");
    QTest::newRow("01030200FD one register, 7 bytes")
        << withCrc(kReadTemp) << 7 << withCrc(kTempReply) << 3 << int(Failure::None) << 2;
    QTest::newRow("010304000493E0 two registers, 9 bytes")
        << withCrc("01 03 03 34 00 02") << 9 << withCrc("01 03 04 00 04 93 E0") << 9
        << int(Failure::None) << 1;
    QTest::newRow("01060004FFFB write echo, 8 bytes")
        << withCrc("01 06 00 04 FF FB") << 8 << withCrc("01 06 00 04 FF FB") << 2
        << int(Failure::None) << 1;
    QTest::newRow("018302 exception, 5 bytes")
        << withCrc("01 03 00 30 00 01") << 7 << withCrc("01 83 02") << 5 << int(Failure::Exception)
        << 1;
}

void TestEngine::completesAtTheLastByte() {
    QFETCH(QByteArray, request);
    QFETCH(int, replyLength);
    QFETCH(QByteArray, reply);
    QFETCH(int, pieces);
    QFETCH(int, failure);
    QFETCH(int, writes);
    Rig rig;
    rig.answer(reply, 2000, pieces);
    rig.submit({frameOf(request), static_cast<std::size_t>(replyLength), -1, 0});
    QVERIFY(rig.runUntilDone());
    const qsizetype step = (reply.size() + pieces - 1) / pieces;
    const std::int64_t lastPieceUs = 2000 + ((reply.size() + step - 1) / step - 1) * kChar;
    const std::int64_t lastWriteUs = rig.transport.writtenAtUs().back();
    QCOMPARE(rig.doneAtUs[0], lastWriteUs + lastPieceUs);
    QCOMPARE(int(rig.results[0].failure), failure);
    QCOMPARE(rig.results[0].reply, frameOf(reply));
    QCOMPARE(rig.results[0].attempts, writes);
    QCOMPARE(rig.results[0].proven, writes == 2);
    QCOMPARE(rig.results[0].elapsedUs, lastWriteUs + lastPieceUs);
    QCOMPARE(rig.transport.written(), QList<QByteArray>(writes, request));
}

// At 9600 bit/s: the 8-byte request is on the wire for 8.3 ms, the 7-byte reply for 7.3 ms,
// then the 300 ms allowance.
void TestEngine::defaultTimeoutIsWireTimePlusAllowance() {
    {
        Rig rig;
        rig.submit(read(kReadTemp, 7, 0));
        QVERIFY(rig.runUntilDone());
        QCOMPARE(rig.engine.timeoutFor(read(kReadTemp)), 7 * kChar + 300'000);
        QCOMPARE(rig.doneAtUs[0], 8 * kChar + 7 * kChar + 300'000);
        QCOMPARE(int(rig.results[0].failure), int(Failure::NoReply));
    }
    {
        Rig rig;
        rig.engine.setAllowanceUs(50'000);
        rig.submit(read(kReadTemp, 7, 0));
        QVERIFY(rig.runUntilDone());
        QCOMPARE(rig.doneAtUs[0], 15 * kChar + 50'000);
    }
    {
        Rig rig;
        Request r = read(kReadTemp, 7, 0);
        r.timeoutUs = 20'000;
        rig.submit(r);
        QVERIFY(rig.runUntilDone());
        QCOMPARE(rig.doneAtUs[0], 8 * kChar + 20'000);
    }
}

void TestEngine::retriesByDefault_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<int>("retries");
    QTest::addColumn<int>("writes");
    QTest::newRow("read: one retry") << withCrc(kReadTemp) << 7 << -1 << 2;
    QTest::newRow("write: none") << withCrc("01 06 00 04 00 05") << 8 << -1 << 1;
    QTest::newRow("read: three asked") << withCrc(kReadTemp) << 7 << 3 << 4;
    QTest::newRow("write: one asked") << withCrc("01 06 00 04 00 05") << 8 << 1 << 2;
}

void TestEngine::retriesByDefault() {
    QFETCH(QByteArray, request);
    QFETCH(int, replyLength);
    QFETCH(int, retries);
    QFETCH(int, writes);
    Rig rig;
    rig.submit({frameOf(request), static_cast<std::size_t>(replyLength), retries, 0});
    QVERIFY(rig.runUntilDone());
    QCOMPARE(int(rig.results[0].failure), int(Failure::NoReply));
    QCOMPARE(rig.transport.written().size(), writes);
    QCOMPARE(rig.results[0].attempts, writes);
    // Each retry waits 3.5 characters after the previous try's timeout, then writes the same.
    for (int i = 1; i < writes; ++i) {
        QCOMPARE(rig.transport.written()[i], request);
        QVERIFY(rig.transport.writtenAtUs()[i] - rig.transport.writtenAtUs()[i - 1] >=
                rig.engine.timeoutFor({frameOf(request), std::size_t(replyLength), 0, 0}));
    }
}

void TestEngine::failuresByName_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("station");
    QByteArray badCrc = withCrc(kTempReply);
    badCrc[6] = static_cast<char>(badCrc[6] ^ 0xFF);
    QTest::newRow("01030200FD with its last byte changed: bad CRC")
        << badCrc << int(Failure::BadCrc) << 0;
    QTest::newRow("0203020 0FD: another station")
        << withCrc("02 03 02 00 FD") << int(Failure::WrongStation) << 2;
    QTest::newRow("01040200FD: another function")
        << withCrc("01 04 02 00 FD") << int(Failure::WrongReply) << 0;
    QTest::newRow("0103: four bytes, then nothing: too short")
        << QByteArray::fromHex("01 03 02 00") << int(Failure::TooShort) << 0;
    QTest::newRow("018402: exception of another function")
        << withCrc("01 84 02") << int(Failure::WrongReply) << 0;
}

// A bad CRC, another station's frame and a reply cut short are tried once more; then the
// failure is named.
void TestEngine::failuresByName() {
    QFETCH(QByteArray, reply);
    QFETCH(int, failure);
    QFETCH(int, station);
    Rig rig;
    rig.answer(reply);
    rig.submit(read(kReadTemp));
    QVERIFY(rig.runUntilDone());
    const Result& r = rig.results[0];
    QCOMPARE(int(r.failure), failure);
    QCOMPARE(int(r.station), station);
    QCOMPARE(r.reply, frameOf(reply));
    const bool retried = failure != int(Failure::WrongReply);
    QCOMPARE(rig.transport.written().size(), retried ? 2 : 1);
}

void TestEngine::shorterWholeReplyFailsAtOnce() {
    Rig rig;
    rig.answer(withCrc(kTempReply));
    rig.submit(read("01 03 03 34 00 02", 9, 0));
    QVERIFY(rig.runUntilDone());
    QCOMPARE(int(rig.results[0].failure), int(Failure::TooShort));
    QCOMPARE(rig.doneAtUs[0], 2000); // at its own last byte, not at the timeout
}

// A line that never rests: unasked bytes come just before the reply, in the same read.
void TestEngine::replyFoundBehindBytesThatCannotBeOne() {
    Rig rig;
    QSignalSpy stray(&rig.engine, &Engine::unsolicited);
    const QByteArray noise = QByteArray::fromHex("5A C3 11 98 07 E4 2B 90");
    rig.answer(noise + withCrc(kTempReply) + QByteArray::fromHex("77"), 2000, 2);
    rig.submit(read(kReadTemp, 7, 0));
    QVERIFY(rig.runUntilDone());
    QVERIFY(rig.results[0].ok());
    QCOMPARE(rig.results[0].reply, frameOf(withCrc(kTempReply)));
    rig.clock.advanceMs(10);
    QCOMPARE(stray.size(), 2); // around each of the two answers
    QCOMPARE(stray[0][0].toByteArray(), noise + QByteArray::fromHex("77"));
    QCOMPARE(stray[1][0].toByteArray(), noise + QByteArray::fromHex("77"));
}

// Bytes that hold no reply and do not start like one: more may come, so the timeout decides,
// and with a whole reply's worth of them it is a bad CRC.
void TestEngine::garbageFailsAtTheTimeout() {
    Rig rig;
    rig.answer(QByteArray::fromHex("5A C3 11 98 07 E4 2B"));
    rig.submit(read(kReadTemp, 7, 0));
    QVERIFY(rig.runUntilDone());
    QCOMPARE(int(rig.results[0].failure), int(Failure::BadCrc));
    QCOMPARE(rig.doneAtUs[0], 8 * kChar + rig.engine.timeoutFor(read(kReadTemp)));
}

void TestEngine::exceptionIsNotRetried() {
    Rig rig;
    rig.answer(withCrc("01 83 02"));
    rig.submit(read("01 03 00 30 00 01"));
    QVERIFY(rig.runUntilDone());
    QCOMPARE(int(rig.results[0].failure), int(Failure::Exception));
    QCOMPARE(rig.results[0].exceptionCode, 0x02);
    QCOMPARE(QString::fromUtf8(ExceptionName(0x02).data()), "illegal data address");
    QCOMPARE(rig.transport.written().size(), 1);
    // Published frame: 01 83 02 C0 F1.
    QCOMPARE(rig.results[0].reply, frameOf(QByteArray::fromHex("018302C0F1")));
}

// Station 0: the module answers from its own address.
void TestEngine::broadcastTakesAnyStation() {
    Rig rig;
    rig.answer(withCrc("07 03 02 00 07"));
    rig.submit(read("00 03 00 01 00 01"));
    QVERIFY(rig.runUntilDone());
    QVERIFY(rig.results[0].ok());
    QCOMPARE(rig.results[0].station, 7);
}

// A reply that comes after its request timed out is reported as unsolicited, and the next
// request waits for its own reply.
void TestEngine::lateReplyIsUnsolicitedNeverTheNextReply() {
    Rig rig;
    QSignalSpy stray(&rig.engine, &Engine::unsolicited);
    const QByteArray late = withCrc("01 03 02 00 11");
    int writes = 0;
    rig.transport.onWrite = [&](const QByteArray&) {
        if (++writes == 1) {
            rig.transport.deliverAfter(400'000, late);
        } else {
            rig.transport.deliverAfter(3000, withCrc(kTempReply));
        }
    };
    rig.submit(read(kReadTemp, 7, 0));
    QVERIFY(rig.runUntilDone());
    QCOMPARE(int(rig.results[0].failure), int(Failure::NoReply));
    rig.clock.advanceMs(200); // the late reply arrives while nothing is asked
    QCOMPARE(stray.size(), 1);
    QCOMPARE(stray[0][0].toByteArray(), late);
    rig.submit(read(kReadTemp, 7, 0));
    QVERIFY(rig.runUntilDone(2));
    QVERIFY(rig.results[1].ok());
    QCOMPARE(rig.results[1].reply, frameOf(withCrc(kTempReply)));
}

// A module that answers 400 ms late, past the 307 ms timeout: the first try times out, the
// retry takes the late answer to the same request, and the next, different request waits
// until the retry's own answer has come and gone, so it gets its own.
void TestEngine::slowModuleNeverAnswersTheNextRequest() {
    Rig rig;
    QSignalSpy stray(&rig.engine, &Engine::unsolicited);
    const QByteArray temperature = withCrc(kTempReply);
    const QByteArray sensor = withCrc("01 03 02 00 42");
    rig.transport.onWrite = [&](const QByteArray& request) {
        rig.transport.deliverAfter(400'000, request == withCrc(kReadTemp) ? temperature : sensor);
    };
    rig.submit(read(kReadTemp));
    rig.submit(read("01 03 00 07 00 01"));
    QVERIFY(rig.runUntilDone(2));
    QVERIFY(rig.results[0].ok());
    // The retry's own answer, drained, then a second request for the proof, waited for as
    // long as the module takes.
    QCOMPARE(rig.results[0].attempts, 3);
    QVERIFY(rig.results[0].proven);
    QCOMPARE(rig.results[0].reply, frameOf(temperature));
    QVERIFY(rig.results[1].ok());
    QVERIFY(rig.results[1].proven);
    QCOMPARE(rig.results[1].reply, frameOf(sensor));
    QCOMPARE(stray.size(), 2);
    QCOMPARE(stray[0][0].toByteArray(), temperature);
    QCOMPARE(stray[1][0].toByteArray(), sensor);
}

// With nothing answering, the next request waits one more timeout, then goes.
void TestEngine::owedReplyThatNeverComesCostsOneTimeout() {
    Rig rig;
    rig.submit(read(kReadTemp, 7, 0));
    rig.submit(read("01 03 00 21 00 01", 7, 0));
    QVERIFY(rig.runUntilDone(2));
    const std::int64_t timeout = rig.engine.timeoutFor(read(kReadTemp));
    QCOMPARE(rig.transport.writtenAtUs()[0], 0);
    QCOMPARE(rig.transport.writtenAtUs()[1], 8 * kChar + 2 * timeout);
}

// A failed read's answers may still come; a run that ends then would leave them to the next
// run on the port. whenNothingOwed() waits for the last, or until none can come.
void TestEngine::runEndsOnlyWhenNothingIsOwed_data() {
    QTest::addColumn<std::int64_t>("lateUs"); // of the module's answers; 0: none ever
    QTest::addColumn<bool>("lose");           // the port goes while they are owed
    QTest::newRow("answers 650 ms late") << std::int64_t{650'000} << false;
    QTest::newRow("no answer") << std::int64_t{0} << false;
    QTest::newRow("port lost meanwhile") << std::int64_t{0} << true;
}

void TestEngine::runEndsOnlyWhenNothingIsOwed() {
    QFETCH(std::int64_t, lateUs);
    QFETCH(bool, lose);
    Rig rig;
    QSignalSpy stray(&rig.engine, &Engine::unsolicited);
    if (lateUs > 0) {
        rig.transport.onWrite = [&](const QByteArray&) {
            rig.transport.deliverAfter(lateUs, withCrc(kTempReply));
        };
    }
    rig.submit(read(kReadTemp, 7, 1));
    QVERIFY(rig.runUntilDone());
    QCOMPARE(int(rig.results[0].failure), int(Failure::NoReply));
    const std::int64_t failedAt = rig.clock.nowUs();
    std::int64_t endedAt = -1;
    rig.engine.whenNothingOwed([&] { endedAt = rig.clock.nowUs(); });
    if (lose) {
        rig.transport.lose();
    }
    QVERIFY(rig.clock.advanceUntilUs([&] { return endedAt >= 0; }, 5'000'000));
    const std::int64_t timeout = rig.engine.timeoutFor(read(kReadTemp));
    const std::int64_t secondWrite = rig.transport.writtenAtUs().back();
    if (lose) {
        QCOMPARE(endedAt, failedAt);
    } else if (lateUs > 0) {
        // Both answers drained, though the first came past two timeouts of its try and was
        // taken for the second try's; the run is over once the line has been quiet as long.
        QCOMPARE(stray.size(), 2);
        QVERIFY(endedAt > secondWrite + lateUs);
    } else {
        QCOMPARE(endedAt, secondWrite + 8 * kChar + 2 * timeout);
    }
    // Nothing owed: at once.
    std::int64_t again = -1;
    rig.engine.whenNothingOwed([&] { again = rig.clock.nowUs(); });
    rig.clock.settle();
    QCOMPARE(again, endedAt);
}

// A module that answers 100 ms late, asked with short looks of 50 ms (as a restart is
// followed): the second look takes the first one's answer, which answers it as well; its own
// comes later, as late as the first did, and is drained before anything else is asked. It was
// taken as the hardware ID's reply, and every value after it as the one before's.
void TestEngine::shortLooksAtASlowModuleNeverShiftTheReplies() {
    Rig rig;
    rig.transport.onWrite = [&](const QByteArray& b) {
        const QByteArray reg = b.mid(2, 2);
        rig.transport.deliverAfter(100'000, withCrc(("010302" + reg.toHex()).constData()));
    };
    Request look = read("01 03 00 01 00 01", 7, 0);
    look.timeoutUs = 7 * kChar + 50'000;
    rig.submit(look);
    rig.submit(look);
    rig.submit(read("01 03 00 21 00 01"));
    rig.submit(read("01 03 00 03 00 01"));
    QVERIFY(rig.runUntilDone(4));
    QCOMPARE(int(rig.results[0].failure), int(Failure::NoReply));
    QVERIFY(rig.results[1].ok());
    QCOMPARE(rig.results[1].reply, frameOf(withCrc("01 03 02 00 01")));
    QVERIFY(rig.results[2].ok());
    QCOMPARE(rig.results[2].reply, frameOf(withCrc("01 03 02 00 21")));
    QVERIFY(rig.results[3].ok());
    QCOMPARE(rig.results[3].reply, frameOf(withCrc("01 03 02 00 03")));
    // The look went at once: the owed answer was the one it wanted.
    QVERIFY(rig.transport.writtenAtUs()[1] < rig.transport.writtenAtUs()[0] + 70'000);
}

// Bytes still arriving when a request is due are reported, and the request waits for
// silence after them.
void TestEngine::bytesBeforeARequestAreDrained() {
    Rig rig;
    QSignalSpy stray(&rig.engine, &Engine::unsolicited);
    rig.answer(withCrc(kTempReply));
    rig.transport.deliver(QByteArray::fromHex("01 03 02"));
    rig.submit(read(kReadTemp));
    rig.clock.advanceUs(1000);
    rig.transport.deliver(QByteArray::fromHex("00 11"));
    QVERIFY(rig.runUntilDone());
    QVERIFY(rig.results[0].ok());
    QCOMPARE(rig.results[0].reply, frameOf(withCrc(kTempReply)));
    QCOMPARE(stray.size(), 2);
    QCOMPARE(stray[0][0].toByteArray() + stray[1][0].toByteArray(),
             QByteArray::fromHex("01 03 02 00 11"));
    QVERIFY(rig.transport.writtenAtUs()[0] >= 1000 + rig.engine.silenceUs());
}

void TestEngine::unsolicitedFramesCutAtSilenceThenNothingWakes() {
    Rig rig;
    QSignalSpy stray(&rig.engine, &Engine::unsolicited);
    const QByteArray a = withCrc("01 03 02 00 FD");
    const QByteArray b = withCrc("01 03 02 00 FE");
    rig.transport.deliver(a.left(3));
    rig.clock.advanceUs(kChar);
    rig.transport.deliver(a.mid(3));
    rig.clock.advanceMs(100);
    rig.transport.deliver(b);
    rig.clock.advanceMs(100);
    QCOMPARE(stray.size(), 2);
    QCOMPARE(stray[0][0].toByteArray(), a);
    QCOMPARE(stray[1][0].toByteArray(), b);
    QCOMPARE(rig.clock.pending(), std::size_t{0});
}

void TestEngine::bytesAfterTheReplyAreUnsolicited() {
    Rig rig;
    QSignalSpy stray(&rig.engine, &Engine::unsolicited);
    rig.answer(withCrc(kTempReply) + QByteArray::fromHex("FF EE"));
    rig.submit(read(kReadTemp));
    QVERIFY(rig.runUntilDone());
    QVERIFY(rig.results[0].ok());
    rig.clock.advanceMs(10);
    QCOMPARE(stray.size(), 2); // behind each of the two answers
    QCOMPARE(stray[0][0].toByteArray(), QByteArray::fromHex("FF EE"));
    QCOMPARE(stray[1][0].toByteArray(), QByteArray::fromHex("FF EE"));
}

// A frame that fails the request at once, with more bytes in the same read: those bytes are
// reported, never dropped with the frame.
void TestEngine::bytesAfterAFailedFrameAreUnsolicited_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("failure");
    QByteArray badCrc = withCrc(kTempReply);
    badCrc[6] = static_cast<char>(badCrc[6] ^ 0xFF);
    QTest::newRow("bad CRC") << badCrc << int(Failure::BadCrc);
    QTest::newRow("another station") << withCrc("02 03 02 00 FD") << int(Failure::WrongStation);
    QTest::newRow("another function") << withCrc("01 04 02 00 FD") << int(Failure::WrongReply);
    QTest::newRow("no registers: too short") << withCrc("01 03 00") << int(Failure::TooShort);
}

void TestEngine::bytesAfterAFailedFrameAreUnsolicited() {
    QFETCH(QByteArray, frame);
    QFETCH(int, failure);
    Rig rig;
    QSignalSpy replied(&rig.engine, &Engine::replied);
    QSignalSpy stray(&rig.engine, &Engine::unsolicited);
    const QByteArray trailing = QByteArray::fromHex("0A 09 FE");
    rig.answer(frame + trailing);
    rig.submit(read(kReadTemp, 7, 0));
    QVERIFY(rig.runUntilDone());
    QCOMPARE(int(rig.results[0].failure), failure);
    QCOMPARE(rig.results[0].reply, frameOf(frame));
    rig.clock.advanceMs(10);
    QCOMPARE(replied.size(), 1);
    QCOMPARE(replied[0][0].toByteArray(), frame);
    QCOMPARE(stray.size(), 1);
    QCOMPARE(stray[0][0].toByteArray(), trailing);
}

// The module's auto-send frame (the temperature) has the shape of any one-register read's
// reply. Arriving together with the reply, either could be the answer: the try is made again,
// never taking one of them, and the answer it then gets is proven by a second request. The
// same frame twice is one answer.
void TestEngine::autoSendWithTheReplyIsNeverTakenForIt_data() {
    QTest::addColumn<QByteArray>("firstAnswer");
    QTest::addColumn<int>("attempts");
    const QByteArray autoSend = withCrc(kTempReply);
    const QByteArray id = withCrc("01 03 02 12 34");
    QTest::newRow("auto-send, then the reply") << autoSend + id << 3;
    QTest::newRow("the reply, then auto-send") << id + autoSend << 3;
    QTest::newRow("the reply behind garbage, then auto-send")
        << QByteArray::fromHex("FF") + id + autoSend << 3;
    QTest::newRow("the reply twice") << id + id << 2;
}

void TestEngine::autoSendWithTheReplyIsNeverTakenForIt() {
    QFETCH(QByteArray, firstAnswer);
    QFETCH(int, attempts);
    Rig rig;
    int writes = 0;
    rig.transport.onWrite = [&](const QByteArray&) {
        rig.transport.deliverAfter(2000, ++writes == 1 ? firstAnswer : withCrc("01 03 02 12 34"));
    };
    rig.submit(read("01 03 00 21 00 01"));
    QVERIFY(rig.runUntilDone());
    QVERIFY(rig.results[0].ok());
    QCOMPARE(rig.results[0].reply, frameOf(withCrc("01 03 02 12 34")));
    QCOMPARE(rig.results[0].attempts, attempts);
    // When every try meets both, it fails by name, with both frames as they came.
    Rig once;
    once.answer(withCrc(kTempReply) + withCrc("01 03 02 12 34"));
    once.submit(read("01 03 00 21 00 01", 7, 0));
    QVERIFY(once.runUntilDone());
    QCOMPARE(int(once.results[0].failure), int(Failure::TwoReplies));
    QCOMPARE(once.results[0].reply, frameOf(withCrc(kTempReply) + withCrc("01 03 02 12 34")));
}

// The module's auto-send frame leaves a moment after the request: it comes first, on its own,
// and the reply 1 ms behind it. Once a frame has been heard unasked, a reply of its shape
// waits a settle time for a second answer, and two different ones are tried again; the one
// left is proven by a second request.
void TestEngine::autoSendCrossingTheRequestIsNeverTakenForIt() {
    Rig rig;
    const QByteArray autoSend = withCrc(kTempReply);
    const QByteArray id = withCrc("01 03 02 12 34");
    rig.transport.deliverAfter(1000, autoSend); // heard unasked
    int writes = 0;
    rig.transport.onWrite = [&](const QByteArray&) {
        if (++writes == 1) {
            rig.transport.deliverAfter(500, autoSend);
        }
        rig.transport.deliverAfter(1500, id);
    };
    rig.clock.advanceUs(20'000);
    QVERIFY(rig.engine.heardUnasked());
    rig.submit(read("01 03 00 21 00 01"));
    QVERIFY(rig.runUntilDone());
    QVERIFY(rig.results[0].ok());
    QVERIFY(rig.results[0].settled);
    QVERIFY(rig.results[0].proven);
    QCOMPARE(rig.results[0].reply, frameOf(id));
    QCOMPARE(rig.results[0].attempts, 3);
    // Crossed at every try it fails by name, never with the auto-send's value.
    Rig once;
    once.transport.deliverAfter(1000, autoSend);
    once.transport.onWrite = [&](const QByteArray&) {
        once.transport.deliverAfter(500, autoSend);
        once.transport.deliverAfter(1500, id);
    };
    once.clock.advanceUs(20'000);
    once.submit(read("01 03 00 21 00 01", 7, 0));
    QVERIFY(once.runUntilDone());
    QCOMPARE(int(once.results[0].failure), int(Failure::TwoReplies));
    QCOMPARE(once.results[0].attempts, 1 + Engine::kMostConfirmations);
}

// The settle time is spent only where an auto-send frame heard could stand in for the reply:
// a read of the frame's station, function and byte count. Other reads, writes and exceptions
// complete at their last byte, as before anything was heard; a one-register read at the last
// byte of its second request's answer.
void TestEngine::settleOnlyWhereAnAutoSendCouldAnswer() {
    Rig rig;
    rig.submit(read(kReadTemp));
    rig.answer(withCrc(kTempReply));
    QVERIFY(rig.runUntilDone());
    // Nothing heard yet: at the second answer's last byte.
    QCOMPARE(rig.doneAtUs[0], rig.transport.writtenAtUs()[1] + 2000);
    QVERIFY(!rig.results[0].settled);
    QVERIFY(rig.results[0].proven);
    rig.transport.onWrite = nullptr;
    rig.transport.deliverAfter(1000, withCrc(kTempReply));
    rig.clock.advanceUs(20'000);
    QVERIFY(rig.engine.heardUnasked());
    QCOMPARE(rig.engine.settleUs(read(kReadTemp)), std::int64_t{20'000});
    struct Case {
        Request request;
        QByteArray reply;
        bool settles;
        bool proven;
    };
    const Case cases[] = {
        {read(kReadTemp), withCrc(kTempReply), true, true},
        {read("01 04 00 00 00 01"), withCrc("01 04 02 00 FD"), false, true}, // another function
        {read("02 03 00 0A 00 01"), withCrc("02 03 02 00 FD"), false, true}, // another station
        {read("01 03 03 34 00 02", 9), withCrc("01 03 04 00 04 93 E0"), false,
         false}, // two registers
        {{frameOf(withCrc("01 06 00 04 00 0F")), 8, -1, 0},
         withCrc("01 06 00 04 00 0F"),
         false,
         false},
        {read(kReadTemp), withCrc("01 83 02"), false, false}, // an exception
    };
    for (const Case& c : cases) {
        rig.answer(c.reply);
        const qsizetype before = rig.transport.writtenAtUs().size();
        rig.submit(c.request);
        QVERIFY(rig.runUntilDone(rig.results.size() + 1));
        const Result& r = rig.results.back();
        QCOMPARE(r.settled, c.settles);
        QCOMPARE(r.proven, c.proven);
        QCOMPARE(r.reply, frameOf(c.reply));
        const std::int64_t firstUs = rig.transport.writtenAtUs()[before];
        const std::int64_t lastUs = rig.transport.writtenAtUs().back();
        QCOMPARE(rig.transport.writtenAtUs().size() - before, qsizetype(c.proven ? 2 : 1));
        // The settle time falls between the first answer and the second request.
        QCOMPARE(lastUs - firstUs >= 20'000, c.settles);
        QCOMPARE(r.elapsedUs, lastUs - firstUs + 2000);
    }
}

// Auto-send frames heard 100 ms apart: a read due 2 ms before the next one waits until that
// frame has come and gone, so the reply never meets it; a read well between two goes at once.
void TestEngine::readsKeepClearOfTheAutoSendPace() {
    Rig rig;
    const QByteArray autoSend = withCrc(kTempReply);
    for (int i = 1; i <= 3; ++i) {
        rig.transport.deliverAfter(i * 100'000, autoSend);
    }
    rig.clock.advanceUs(250'000); // heard at 100 and 200 ms; the next is due at 300 ms
    QVERIFY(rig.engine.heardUnasked());
    rig.answer(withCrc("01 03 02 12 34"));
    std::vector<std::int64_t> writesUs;
    const auto answer = rig.transport.onWrite;
    rig.transport.onWrite = [&](const QByteArray& b) {
        writesUs.push_back(rig.clock.nowUs());
        answer(b);
    };
    rig.clock.advanceUs(48'000); // 298 ms
    rig.submit(read("01 03 00 21 00 01"));
    QVERIFY(rig.runUntilDone());
    QVERIFY(rig.results[0].ok());
    QCOMPARE(rig.results[0].attempts, 2); // and its proof
    QCOMPARE(rig.results[0].reply, frameOf(withCrc("01 03 02 12 34")));
    QCOMPARE(writesUs.size(), std::size_t{2});
    QVERIFY2(writesUs[0] > 300'000 + 7 * kChar, qPrintable(QString::number(writesUs[0])));
    // Both answers each a settle time, well before the frame due at 400 ms.
    QVERIFY(rig.clock.nowUs() < 370'000);
    rig.clock.advanceUs(420'000 - rig.clock.nowUs()); // the frame due at 500 ms is far off
    rig.submit(read("01 03 00 21 00 01"));
    QVERIFY(rig.runUntilDone(2));
    QCOMPARE(writesUs.size(), std::size_t{4});
    QVERIFY2(writesUs[2] < 421'000, qPrintable(QString::number(writesUs[2])));
}

// 3.5 characters at 9600 bit/s are 3.6 ms: the next request waits that long after the last
// reply byte, and the line counts as busy until the request itself has left the wire.
void TestEngine::silenceBetweenFrames() {
    Rig rig;
    rig.answer(withCrc(kTempReply), 10'000);
    rig.submit(read(kReadTemp));
    rig.submit(read(kReadTemp));
    QVERIFY(rig.runUntilDone(2));
    QCOMPARE(rig.engine.silenceUs(), 3647);
    // Each read is asked twice (see completesAtTheLastByte).
    QCOMPARE(rig.transport.writtenAtUs()[1] - (rig.transport.writtenAtUs()[0] + 10'000), 3647);
    QCOMPARE(rig.transport.writtenAtUs()[2] - rig.doneAtUs[0], 3647);
}

void TestEngine::oneTransactionAtATime() {
    Rig rig;
    rig.answer(withCrc(kTempReply), 5000);
    for (int i = 0; i < 3; ++i) {
        rig.submit(read(kReadTemp));
    }
    rig.clock.advanceUs(4000);
    QCOMPARE(rig.transport.written().size(), 1);
    QVERIFY(rig.engine.busy());
    QVERIFY(rig.runUntilDone(3));
    QCOMPARE(rig.transport.written().size(), 6); // each with its proof
    for (int i = 1; i < 3; ++i) {
        QVERIFY(rig.transport.writtenAtUs()[2 * i] > rig.doneAtUs[std::size_t(i - 1)]);
    }
    QVERIFY(!rig.engine.busy());
}

void TestEngine::lostPortFailsCurrentAndQueued() {
    Rig rig;
    rig.submit(read(kReadTemp));
    rig.submit(read(kReadTemp));
    rig.clock.advanceMs(5);
    rig.transport.lose();
    QCOMPARE(rig.results.size(), std::size_t{2});
    QCOMPARE(int(rig.results[0].failure), int(Failure::PortLost));
    QCOMPARE(int(rig.results[1].failure), int(Failure::PortLost));
    QCOMPARE(rig.transport.written().size(), 1);
}

void TestEngine::notOpenAndRefusedWrites() {
    {
        Rig rig;
        rig.transport.close();
        rig.submit(read(kReadTemp));
        QVERIFY(rig.runUntilDone());
        QCOMPARE(int(rig.results[0].failure), int(Failure::NotOpen));
        QVERIFY(rig.transport.written().isEmpty());
    }
    {
        Rig rig;
        rig.transport.refuseWrites = true;
        rig.submit(read(kReadTemp));
        QVERIFY(rig.runUntilDone());
        QCOMPARE(int(rig.results[0].failure), int(Failure::WriteFailed));
    }
}

// A transport still connecting: the request waits, its timeout not running, and goes out
// when the transport has opened; a failure meanwhile fails what waits.
void TestEngine::heldUntilTheTransportHasOpened() {
    {
        Rig rig;
        rig.transport.close();
        rig.engine.holdUntilOpened();
        rig.answer(withCrc(kTempReply));
        rig.submit(read(kReadTemp));
        rig.clock.advanceMs(2000); // far past the 307 ms of its timeout
        QVERIFY(rig.results.empty());
        QVERIFY(rig.transport.written().isEmpty());
        QCOMPARE(int(rig.transport.open()), int(FakeTransport::OpenResult::Open));
        emit rig.transport.opened();
        QVERIFY(rig.runUntilDone());
        QCOMPARE(int(rig.results[0].failure), int(Failure::None));
        QCOMPARE(rig.transport.writtenAtUs().size(), 2); // and its proof
        QCOMPARE(rig.transport.writtenAtUs()[0], std::int64_t{2'000'000});
    }
    {
        Rig rig;
        rig.transport.close();
        rig.engine.holdUntilOpened();
        rig.submit(read(kReadTemp));
        rig.clock.advanceMs(100);
        rig.transport.lose();
        QCOMPARE(rig.results.size(), std::size_t{1});
        QCOMPARE(int(rig.results[0].failure), int(Failure::PortLost));
        QVERIFY(rig.transport.written().isEmpty());
    }
}

// Over MBAP the transport carries the header: no CRC goes out, none is expected back.
void TestEngine::mbapFramingSkipsTheCrc() {
    Rig rig(FakeTransport::Framing::Mbap);
    rig.answer(QByteArray::fromHex("01 03 02 00 FD"));
    rig.submit(read(kReadTemp));
    QVERIFY(rig.runUntilDone());
    QVERIFY(rig.results[0].ok());
    QCOMPARE(rig.transport.written()[0], QByteArray::fromHex("01 03 00 0A 00 01"));
    QCOMPARE(rig.results[0].reply, frameOf(QByteArray::fromHex("01 03 02 00 FD")));
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
