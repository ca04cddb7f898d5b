// SPDX-License-Identifier: MIT
// A module that sends by itself while it answers badly or not at all, on virtual time: for
// every fault and every phase of the auto-send frames against the requests, a value read is
// the module's own or a failure, never the auto-send frame's temperature. A healthy module
// still gives every value, with auto-send or without.

#include "client/moduleclient.h"
#include "testing/crcframe.h"
#include "testing/faketransport.h"
#include "testing/virtualclock.h"

#include <QtTest>
#include <map>
#include <memory>

using namespace kt26;
using namespace kt26::client;
using kt26::testing::FakeTransport;
using kt26::testing::VirtualClock;
using kt26::testing::WithCrc;

namespace {

constexpr std::int64_t kChar = FakeTransport::kCharacter9600Us;
const QByteArray kAutoSend = WithCrc(QByteArray::fromHex("01030200FD")); // 25.3 °C

enum class Fault { None, NoReply, Delay, Exception, BadCrc, Split };

// Answers one-register reads from its registers a request's and a reply's wire time and
// 3.5 characters after each request, misbehaving by `fault`; sends the auto-send frame every
// `periodUs` from `phaseUs` on (none for 0).
struct Module {
    VirtualClock clock;
    FakeTransport transport{clock};
    Engine engine{transport, clock};
    ModuleClient client{engine, 1};
    std::map<int, std::uint16_t> regs{{0x21, 0x1234}, {0x3C, 1000}, {0x01, 0x0001}};
    Fault fault = Fault::None;
    std::int64_t delayUs = 100'000;
    std::int64_t periodUs = 0;
    std::int64_t takenLateUs = 0; // a process that takes each answer this late
    std::int64_t jitterUs = 0;
    int answers = 0;
    std::unique_ptr<PendingCall> tick;

    Module(Fault f, std::int64_t period, std::int64_t phase, std::int64_t delay)
        : fault(f), delayUs(delay), periodUs(period) {
        (void)transport.open();
        transport.onWrite = [this](const QByteArray& b) { answer(b); };
        if (periodUs > 0) {
            tick = clock.callAfter(phase, [this] { autoSend(); });
        }
    }

    // Three values with registers of their own, or none when the read never ends.
    std::optional<std::vector<ValueResult>> readThree() {
        std::optional<std::vector<ValueResult>> got;
        client.readMany({catalogue::Find("hardware_id"), catalogue::Find("upper_limit"),
                         catalogue::Find("station_address")},
                        [&](const std::vector<ValueResult>& r) { got = r; });
        clock.advanceUntilUs([&] { return got.has_value(); }, 60'000'000);
        return got;
    }

    void autoSend() {
        transport.deliver(kAutoSend);
        tick = clock.callAfter(periodUs, [this] { autoSend(); });
    }

    void answer(const QByteArray& b) {
        const int reg = static_cast<std::uint8_t>(b[2]) * 256 + static_cast<std::uint8_t>(b[3]);
        const std::uint16_t v = regs.at(reg);
        QByteArray data = QByteArray::fromHex("010302");
        data.append(static_cast<char>(v >> 8));
        data.append(static_cast<char>(v & 0xFF));
        QByteArray reply = WithCrc(data);
        const std::int64_t soon = 8 * kChar + 4 * kChar + 7 * kChar;
        switch (fault) {
        case Fault::None:
            transport.deliverAfter(soon, reply);
            break;
        case Fault::NoReply:
            break;
        case Fault::Delay: {
            // Every other answer `jitterUs` later still.
            const std::int64_t late = delayUs + (answers++ % 2 == 1 ? jitterUs : 0);
            if (takenLateUs > 0) {
                transport.arriveAfter(late, takenLateUs, reply);
            } else {
                transport.deliverAfter(late, reply);
            }
            break;
        }
        case Fault::Exception:
            transport.deliverAfter(soon, WithCrc(QByteArray::fromHex("018304")));
            break;
        case Fault::BadCrc:
            reply[reply.size() - 1] = static_cast<char>(~reply[reply.size() - 1]);
            transport.deliverAfter(soon, reply);
            break;
        case Fault::Split:
            transport.deliverAfter(soon, reply.left(3));
            transport.deliverAfter(soon + delayUs, reply.mid(3));
            break;
        }
    }
};

} // namespace

class TestAutoSend : public QObject {
    Q_OBJECT

private slots:
    void neverTheAutoSendValue_data();
    void neverTheAutoSendValue();
    void repeatedReadCannotBeProvenByFramesAStepApart();
    void splitAnswersNeverJoinAcrossRequests_data();
    void splitAnswersNeverJoinAcrossRequests();
    void slowModuleReadOnABusyPc();
    void framesTakenLateProveNothing_data();
    void framesTakenLateProveNothing();
    void bytesNeverDeliveredHoldNoReadForEver_data();
    void bytesNeverDeliveredHoldNoReadForEver();
};

void TestAutoSend::neverTheAutoSendValue_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<std::int64_t>("periodUs"); // auto-send; 0: none
    QTest::addColumn<std::int64_t>("delayUs");  // of a delayed reply, or between halves
    QTest::addColumn<bool>("allRead");          // every value comes, at every phase

    const auto row = [](const char* name, Fault f, std::int64_t period, std::int64_t delay,
                        bool all) { QTest::newRow(name) << int(f) << period << delay << all; };
    row("healthy, no auto-send", Fault::None, 0, 0, true);
    row("healthy, auto-send every 100 ms", Fault::None, 100'000, 0, true);
    row("healthy, auto-send every 1 s", Fault::None, 1'000'000, 0, true);
    row("delay 250 ms, no auto-send", Fault::Delay, 0, 250'000, true);
    // Past the timeout and its retry: the late answers are waited out, never taken for the
    // next value's.
    row("delay 650 ms, no auto-send", Fault::Delay, 0, 650'000, false);
    row("delay 900 ms, no auto-send", Fault::Delay, 0, 900'000, false);
    for (const std::int64_t period : {100'000, 1'000'000}) {
        const bool fast = period == 100'000;
        row(fast ? "no reply, auto-send 100 ms" : "no reply, auto-send 1 s", Fault::NoReply, period,
            0, false);
        row(fast ? "delay 100 ms, auto-send 100 ms" : "delay 100 ms, auto-send 1 s", Fault::Delay,
            period, 100'000, false);
        row(fast ? "exception, auto-send 100 ms" : "exception, auto-send 1 s", Fault::Exception,
            period, 0, false);
        row(fast ? "bad CRC, auto-send 100 ms" : "bad CRC, auto-send 1 s", Fault::BadCrc, period, 0,
            false);
        row(fast ? "split 200 ms, auto-send 100 ms" : "split 200 ms, auto-send 1 s", Fault::Split,
            period, 200'000, false);
    }
}

// Three values at 20 phases of the auto-send frames: a value shown is the register's.
void TestAutoSend::neverTheAutoSendValue() {
    QFETCH(int, fault);
    QFETCH(std::int64_t, periodUs);
    QFETCH(std::int64_t, delayUs);
    QFETCH(bool, allRead);
    constexpr int kPhases = 20;
    int wrong = 0;
    int failed = 0;
    for (int p = 0; p < kPhases; ++p) {
        const std::int64_t phase = periodUs > 0 ? periodUs * p / kPhases : 0;
        Module m(static_cast<Fault>(fault), periodUs, phase, delayUs);
        const std::optional<std::vector<ValueResult>> got = m.readThree();
        QVERIFY(got);
        for (const ValueResult& v : *got) {
            if (!v.ok()) {
                ++failed;
                if (allRead) {
                    qWarning("phase %lld us: %s: %s", static_cast<long long>(phase),
                             v.entry->name.data(), FailureName(v.io.failure).data());
                }
                continue;
            }
            if (v.reading->raw != m.regs.at(v.entry->reg)) {
                ++wrong;
                qWarning("phase %lld us: %s read as %lld", static_cast<long long>(phase),
                         v.entry->name.data(), static_cast<long long>(v.reading->raw));
            }
        }
    }
    QCOMPARE(wrong, 0);
    if (allRead) {
        QCOMPARE(failed, 0);
    }
}

// With nothing answering, the auto-send frames are identical and a whole number of steps
// apart however the second request is timed: the read fails and says why.
void TestAutoSend::repeatedReadCannotBeProvenByFramesAStepApart() {
    Module m(Fault::NoReply, 100'000, 1000, 0);
    std::optional<ValueResult> got;
    m.client.read(*catalogue::Find("hardware_id"), std::nullopt,
                  [&](const ValueResult& v) { got = v; });
    QVERIFY(m.clock.advanceUntilUs([&] { return got.has_value(); }, 10'000'000));
    QCOMPARE(int(got->io.failure), int(Failure::AutoSendUntold));
    QCOMPARE(QByteArray(FailureName(got->io.failure).data()),
             QByteArray("the module is sending by itself; this value could not be told from its "
                        "auto-send frame"));
    QCOMPARE(got->io.attempts, 1 + Engine::kMostConfirmations);
    QVERIFY(Engine::spacingRulesOutAutoSend(10'000));
    QVERIFY(Engine::spacingRulesOutAutoSend(350'000));
    QVERIFY(!Engine::spacingRulesOutAutoSend(100'000));
    QVERIFY(!Engine::spacingRulesOutAutoSend(315'000));
    QVERIFY(!Engine::spacingRulesOutAutoSend(75'000));
    // Known only within a range: ruled out when no auto-send spacing falls in it.
    QVERIFY(Engine::spacingRulesOutAutoSend(10'000, 40'000));
    QVERIFY(Engine::spacingRulesOutAutoSend(140'000, 160'000));
    QVERIFY(!Engine::spacingRulesOutAutoSend(45'000, 100'000));
    QVERIFY(!Engine::spacingRulesOutAutoSend(130'000, 170'000));
    QVERIFY(!Engine::spacingRulesOutAutoSend(40'000, 10'000));
}

// An auto-send frame that comes between the halves of a split answer cuts it short; the rest
// still comes and, after the next request's head, makes a whole frame of the value before.
void TestAutoSend::splitAnswersNeverJoinAcrossRequests_data() {
    QTest::addColumn<std::int64_t>("gapUs");
    QTest::addColumn<std::int64_t>("periodUs");
    for (const std::int64_t gap : {150'000, 200'000, 250'000}) {
        for (const std::int64_t period : {100'000, 300'000, 1'000'000}) {
            QTest::addRow("halves %lld ms apart, auto-send every %lld ms",
                          static_cast<long long>(gap / 1000), static_cast<long long>(period / 1000))
                << gap << period;
        }
    }
}

void TestAutoSend::splitAnswersNeverJoinAcrossRequests() {
    QFETCH(std::int64_t, gapUs);
    QFETCH(std::int64_t, periodUs);
    constexpr int kPhases = 50;
    for (int p = 0; p < kPhases; ++p) {
        Module m(Fault::Split, periodUs, periodUs * p / kPhases, gapUs);
        std::optional<std::vector<ValueResult>> got;
        m.client.readMany({catalogue::Find("hardware_id"), catalogue::Find("upper_limit"),
                           catalogue::Find("station_address"), catalogue::Find("hardware_id")},
                          [&](const std::vector<ValueResult>& r) { got = r; });
        QVERIFY(m.clock.advanceUntilUs([&] { return got.has_value(); }, 120'000'000));
        for (const ValueResult& v : *got) {
            QVERIFY2(!v.ok() || v.reading->raw == m.regs.at(v.entry->reg),
                     qPrintable(QStringLiteral("phase %1: %2 read as %3")
                                    .arg(p)
                                    .arg(v.entry->name.data())
                                    .arg(v.reading->raw)));
        }
    }
}

// A module answering 40 ms late, every other answer 12 ms later still, with nothing sent by
// itself, read by a process that takes each answer 4 ms late: the second request goes at once,
// its answer well inside the first step, and every value is read. Timed to fall midway between
// two steps (150 ms), the answers' spacing met a step's band each round, and every read failed
// as sent by itself.
void TestAutoSend::slowModuleReadOnABusyPc() {
    Module m(Fault::Delay, 0, 0, 40'000);
    m.takenLateUs = 4'000;
    m.jitterUs = 12'000;
    const std::optional<std::vector<ValueResult>> got = m.readThree();
    QVERIFY(got);
    for (const ValueResult& v : *got) {
        QVERIFY2(v.ok(), FailureName(v.io.failure).data());
        QCOMPARE(v.reading->raw, std::int64_t{m.regs.at(v.entry->reg)});
    }
}

// A process that runs late takes the module's frames late: two auto-send frames a step apart
// may reach it 40 ms apart. The engine knows when it last found nothing waiting, so a frame
// that waited is known only to have come since then, and the pair proves nothing.
void TestAutoSend::framesTakenLateProveNothing_data() {
    QTest::addColumn<QList<std::int64_t>>("lateUs"); // of each frame in turn, round and round
    QTest::newRow("every other frame 55 ms late") << QList<std::int64_t>{55'000, 0};
    QTest::newRow("every third frame 70 ms late") << QList<std::int64_t>{0, 70'000, 0};
    QTest::newRow("each a different lateness")
        << QList<std::int64_t>{60'000, 5'000, 45'000, 0, 30'000};
}

void TestAutoSend::framesTakenLateProveNothing() {
    QFETCH(QList<std::int64_t>, lateUs);
    for (int phase = 0; phase < 20; ++phase) {
        Module m(Fault::NoReply, 0, 0, 0);
        for (int i = 0; i < 100; ++i) {
            m.transport.arriveAfter(phase * 5'000 + i * 100'000, lateUs[i % lateUs.size()],
                                    kAutoSend);
        }
        std::optional<ValueResult> got;
        m.client.read(*catalogue::Find("hardware_id"), std::nullopt,
                      [&](const ValueResult& v) { got = v; });
        QVERIFY(m.clock.advanceUntilUs([&] { return got.has_value(); }, 10'000'000));
        QVERIFY2(!got->ok(), qPrintable(QStringLiteral("phase %1: read as %2")
                                            .arg(phase)
                                            .arg(got->ok() ? got->reading->raw : 0)));
    }
}

// A system that goes on telling of bytes it never delivers (Wine's serial port on a
// pseudo-terminal counts the module's reply and never passes it on): each try waits for them
// no longer than its timeout, the read ends, and a value it gives is the register's.
void TestAutoSend::bytesNeverDeliveredHoldNoReadForEver_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<std::int64_t>("periodUs");
    QTest::newRow("module answering") << int(Fault::None) << std::int64_t(0);
    QTest::newRow("module silent") << int(Fault::NoReply) << std::int64_t(0);
    QTest::newRow("silent, auto-send every 100 ms") << int(Fault::NoReply) << std::int64_t(100'000);
}

void TestAutoSend::bytesNeverDeliveredHoldNoReadForEver() {
    QFETCH(int, fault);
    QFETCH(std::int64_t, periodUs);
    Module m(static_cast<Fault>(fault), periodUs, 0, 0);
    m.transport.neverDelivered = 7;
    const std::optional<std::vector<ValueResult>> got = m.readThree();
    QVERIFY2(got, "the read never ended");
    for (const ValueResult& v : *got) {
        QVERIFY(!v.ok() || v.reading->raw == m.regs.at(v.entry->reg));
    }
    QVERIFY(m.clock.nowUs() < 20'000'000);
}

QTEST_GUILESS_MAIN(TestAutoSend)
#include "tst_autosend.moc"
