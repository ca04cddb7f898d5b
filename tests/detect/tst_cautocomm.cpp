// SPDX-License-Identifier: MIT
// The port and rate scan in virtual time, on the fake serial library, with a test module
// that answers the probe only on its own port and at its own rate.

#include "detect/cautocomm.h"
#include "detect/replywait.h"
#include "link/ccomm.h"
#include "protocol/modulelists.h"
#include "testing/fakeseriallibrary.h"
#include "toolkit/clock.h"

#include <QTest>
#include <map>
#include <memory>
#include <optional>

using namespace kt26;

namespace {

const Bytes kProbe{0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x84, 0x18};
// The module's answer: five registers 1 to 5 (CRC worked out independently).
const Bytes kAnswer{0x00, 0x03, 0x0A, 0x00, 0x01, 0x00, 0x02, 0x00,
                    0x03, 0x00, 0x04, 0x00, 0x05, 0xCD, 0xA5};
// Another good frame, from some other station on the line.
const Bytes kStrayAnswer{0x07, 0x03, 0x0A, 0x11, 0x22, 0x33, 0x44, 0x55,
                         0x66, 0x77, 0x88, 0x99, 0xAA, 0xCF, 0x38};
// What a module sends when the PC listens at the wrong rate.
const Bytes kGarbage{0xFF, 0x00, 0xF8, 0x80, 0x7E, 0x00, 0xFE, 0xE0, 0x1F, 0x00, 0xFF};

constexpr std::int64_t kScanLimitMs = 60'000; // a full scan of 16 ports takes about 19 s
constexpr std::int64_t kAfterScanMs = 5'000;

// Every rate of the list that the link can open.
const std::vector<int> kLinkRates{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
const std::vector<int> kAllRates{300,   600,   1200,  2400,  4800,  9600,
                                 19200, 38400, 56000, 57600, 115200};

// Milliseconds the probe and a 15-byte answer spend on the wire at `rate`, rounded up.
std::int64_t wireMs(int rate) {
    return ((8 + 15) * 10 * 1000 + rate - 1) / rate;
}

// The window as the scan sees it: its own Timer1 handler connects first and, with a scan
// running, only disables the timer; the detector's events are logged.
struct Bench {
    testing::VirtualClock clock;
    FakeSerialLibrary serial{clock};
    std::unique_ptr<Timer> pollTimer = clock.createTimer();
    std::unique_ptr<Timer> timer1 = clock.createTimer();
    cComm comm{serial, clock};
    std::unique_ptr<cAutoComm> detector = std::make_unique<cAutoComm>(clock, kScanRates);

    QStringList log;
    struct Write {
        int port;
        int baud;
        std::int64_t at;
    };
    std::vector<Write> writes;
    struct Credit {
        int port;
        int rate;
        Bytes bytes;
    };
    std::vector<Credit> credits;
    bool continueAfterAnswer = false;
    bool finished = false;
    int eventsAfterFinish = 0;
    std::function<void(int port, int baud, std::int64_t now)> module;

    Bench() {
        comm.InitObject(*pollTimer);
        timer1->setInterval(300);
        timer1->Tick.connect([this] { timer1->setEnabled(false); });
        serial.onWrite = [this](int port, const Bytes& written, int baud, int) {
            writes.push_back({port, baud, clock.nowMs()});
            if (written == kProbe && module) {
                module(port, baud, clock.nowMs());
            }
        };
    }

    void start() {
        detector->InitComm(comm, *timer1, kProbe);
        detector->StartDetect.connect([this](std::int32_t port, std::int32_t rate) {
            note(QStringLiteral("S%1/%2").arg(port).arg(rate));
        });
        detector->EndDetect.connect([this](std::int32_t port, std::int32_t rate, bool ok) {
            note(QStringLiteral("E%1/%2%3").arg(port).arg(rate).arg(ok ? '+' : '-'));
        });
        detector->RecvData.connect([this](const Bytes& bytes, bool& isContinue) {
            note(QStringLiteral("R"));
            credits.push_back({detector->ComPort(), detector->Baudrate(), bytes});
            isContinue = continueAfterAnswer;
        });
        detector->AllOK.connect([this] {
            note(QStringLiteral("AllOK"));
            finished = true;
        });
        detector->StartAutoDetect();
    }

    void note(const QString& line) {
        if (finished) {
            ++eventsAfterFinish;
        }
        log << line;
    }

    bool runScan() {
        return clock.advanceUntilMs([this] { return finished; }, kScanLimitMs);
    }
};

QStringList unanswered(int port, const std::vector<int>& rates);

// The whole log of a scan with ports 1 and 2 openable and nobody answering.
QStringList noAnswerOnTwoPorts() {
    QStringList expected = unanswered(1, kAllRates) + unanswered(2, kAllRates);
    for (int port = 3; port <= 16; ++port) {
        expected += unanswered(port, {300});
    }
    expected << QStringLiteral("AllOK");
    return expected;
}

// The log of tries that get no answer: a start and a failed end per rate.
QStringList unanswered(int port, const std::vector<int>& rates) {
    QStringList lines;
    for (int rate : rates) {
        lines << QStringLiteral("S%1/%2").arg(port).arg(rate)
              << QStringLiteral("E%1/%2-").arg(port).arg(rate);
    }
    return lines;
}

std::vector<int> ratesBefore(int rate) {
    std::vector<int> before;
    for (int r : kAllRates) {
        if (r == rate) {
            break;
        }
        before.push_back(r);
    }
    return before;
}

} // namespace

class TestAutoComm : public QObject {
    Q_OBJECT

private slots:
    void ratesComeFromTheList();
    void noModuleTriesEveryRateOnOpenablePorts();
    void moduleOnCom2At19200IsFound();
    void receiverCanAskToGoOn();
    void answerIsCreditedToItsOwnTry_data();
    void answerIsCreditedToItsOwnTry();
    void replyWaitPerRate_data();
    void replyWaitPerRate();
    void garbageAtWrongRatesDoesNotEndTheScan();
    void leftoverBytesAreNotCredited_data();
    void leftoverBytesAreNotCredited();
    void quietAfterAllOk_data();
    void quietAfterAllOk();
    void probeNotWrittenEndsTheTryAtOnce();
};

void TestAutoComm::ratesComeFromTheList() {
    testing::VirtualClock clock;
    cAutoComm detector(clock, kScanRates);
    QCOMPARE(detector.Bauds(), std::vector<std::int32_t>(kAllRates.begin(), kAllRates.end()));
    QCOMPARE(detector.ComPort(), 0);
    QCOMPARE(detector.Baudrate(), 0); // no try yet
    QCOMPARE(detector.ScanState(), DetectState{0});
}

void TestAutoComm::noModuleTriesEveryRateOnOpenablePorts() {
    Bench bench;
    bench.serial.addPort(1);
    bench.serial.addPort(2);
    bench.start();
    QVERIFY(bench.runScan());

    QCOMPARE(bench.log, noAnswerOnTwoPorts());

    // 56000 is refused by the link without touching the port; the rates after it are tried.
    std::vector<std::pair<int, int>> probes;
    for (const auto& w : bench.writes) {
        probes.emplace_back(w.port, w.baud);
    }
    std::vector<std::pair<int, int>> expectedProbes;
    for (int port : {1, 2}) {
        for (int rate : kLinkRates) {
            expectedProbes.emplace_back(port, rate);
        }
    }
    QCOMPARE(probes, expectedProbes);
    for (const auto& written : bench.serial.written(1)) {
        QCOMPARE(written, kProbe);
    }

    QVERIFY(!bench.timer1->enabled());
    QVERIFY(!bench.comm.PortOpen());
    QCOMPARE(bench.detector->ScanState(), DetectState{0});
    bench.clock.advanceMs(kAfterScanMs);
    QCOMPARE(bench.eventsAfterFinish, 0);
}

// A probe the port does not write whole cannot be answered: its try ends in the tick that
// wrote it, without waiting, and the scan goes on as if it had timed out.
void TestAutoComm::probeNotWrittenEndsTheTryAtOnce() {
    Bench bench;
    bench.serial.addPort(1);
    bench.serial.addPort(2);
    bench.serial.setWriteFails(1, true);
    std::map<QString, std::int64_t> startedAt;
    std::map<QString, std::int64_t> triedFor;
    bench.start();
    bench.detector->StartDetect.connect([&](std::int32_t port, std::int32_t rate) {
        startedAt[QStringLiteral("%1/%2").arg(port).arg(rate)] = bench.clock.nowMs();
    });
    bench.detector->EndDetect.connect([&](std::int32_t port, std::int32_t rate, bool) {
        const QString key = QStringLiteral("%1/%2").arg(port).arg(rate);
        triedFor[key] = bench.clock.nowMs() - startedAt[key];
    });
    QVERIFY(bench.runScan());

    QCOMPARE(bench.log, noAnswerOnTwoPorts());
    for (int rate : kLinkRates) {
        QCOMPARE(triedFor[QStringLiteral("1/%1").arg(rate)], std::int64_t{0});
        QCOMPARE(triedFor[QStringLiteral("2/%1").arg(rate)],
                 std::int64_t{ReplyWaitMs(kProbe.size(), rate)});
    }
    QVERIFY(bench.serial.written(1).empty());
    QVERIFY(!bench.serial.isOpen(1));
}

void TestAutoComm::moduleOnCom2At19200IsFound() {
    Bench bench;
    bench.serial.addPort(1);
    bench.serial.addPort(2);
    bench.serial.addPort(3);
    bench.module = [&bench](int port, int baud, std::int64_t) {
        if (port == 2 && baud == 19200) {
            bench.serial.arrive(port, kAnswer, 4);
        }
    };
    // A port the window had open before the scan is closed by it, and stays closed.
    QCOMPARE(bench.comm.OpenComm(3, 9600, 0, 0), kt26::OpenStatus::Opened);
    bench.start();
    QVERIFY(bench.runScan());

    QStringList expected = unanswered(1, kAllRates) + unanswered(2, ratesBefore(19200));
    expected << "S2/19200"
             << "R"
             << "E2/19200+"
             << "AllOK";
    QCOMPARE(bench.log, expected);
    QCOMPARE(bench.credits.size(), std::size_t{1});
    QCOMPARE(bench.credits[0].port, 2);
    QCOMPARE(bench.credits[0].rate, 19200);
    QCOMPARE(bench.credits[0].bytes, kAnswer);
    QCOMPARE(bench.detector->ComPort(), 2);
    QCOMPARE(bench.detector->Baudrate(), 19200);

    QVERIFY(!bench.comm.PortOpen());
    QVERIFY(!bench.serial.isOpen(2));
    QVERIFY(!bench.serial.isOpen(3));
    QVERIFY(!bench.timer1->enabled());
    QCOMPARE(bench.timer1->interval(), 300);
    bench.clock.advanceMs(kAfterScanMs);
    QCOMPARE(bench.eventsAfterFinish, 0);
}

void TestAutoComm::receiverCanAskToGoOn() {
    Bench bench;
    bench.serial.addPort(2);
    bench.continueAfterAnswer = true;
    bench.module = [&bench](int port, int baud, std::int64_t) {
        if (port == 2 && baud == 19200) {
            bench.serial.arrive(port, kAnswer, 4);
        }
    };
    bench.start();
    QVERIFY(bench.runScan());

    const auto answered = bench.log.indexOf("E2/19200+");
    QVERIFY(answered > 0);
    QCOMPARE(bench.log.mid(answered + 1, 4),
             QStringList({"S2/38400", "E2/38400-", "S2/56000", "E2/56000-"}));
    QCOMPARE(bench.log.count("R"), 1);
    QCOMPARE(bench.log.last(), QStringLiteral("AllOK"));
    QCOMPARE(bench.log.at(bench.log.size() - 2), QStringLiteral("E16/300-"));
}

void TestAutoComm::answerIsCreditedToItsOwnTry_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("atMarginEnd");
    for (int rate : kLinkRates) {
        QTest::addRow("%d prompt", rate) << rate << false;
    }
    // The answer's last byte comes as late as the margin allows: 4.5 times the wire time
    // after the probe.
    for (int rate : {300, 1200, 9600, 115200}) {
        QTest::addRow("%d at the margin's end", rate) << rate << true;
    }
}

// The module sits on COM1 and answers only at its own rate; without a wait that covers the
// link's announcement, the answer would be credited to the next rate, or to nobody.
void TestAutoComm::answerIsCreditedToItsOwnTry() {
    QFETCH(int, rate);
    QFETCH(bool, atMarginEnd);
    Bench bench;
    bench.serial.addPort(1);
    const std::int64_t marginEnd = ReplyWaitMs(kProbe.size(), rate) - 200;
    const std::int64_t delay = atMarginEnd ? marginEnd : wireMs(rate) + 2;
    bench.module = [&bench, rate, delay](int port, int baud, std::int64_t) {
        if (port == 1 && baud == rate) {
            bench.serial.arrive(port, kAnswer, delay);
        }
    };
    bench.start();
    QVERIFY(bench.runScan());

    QCOMPARE(bench.credits.size(), std::size_t{1});
    QCOMPARE(bench.credits[0].port, 1);
    QCOMPARE(bench.credits[0].rate, rate);
    QCOMPARE(bench.credits[0].bytes, kAnswer);
    QCOMPARE(bench.log.last(), QStringLiteral("AllOK"));
    QCOMPARE(bench.log.at(bench.log.size() - 2), QStringLiteral("E1/%1+").arg(rate));
}

void TestAutoComm::replyWaitPerRate_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("waitMs");
    // 23 bytes x 10 bits / rate x 4.5 x 1000, rounded, plus 100 ms gap and 2 x 50 ms polls.
    QTest::newRow("300") << 300 << 3650;      // 3450 + 200
    QTest::newRow("600") << 600 << 1925;      // 1725 + 200
    QTest::newRow("1200") << 1200 << 1063;    // 862.5 rounds up to 863
    QTest::newRow("2400") << 2400 << 631;     // 431.25
    QTest::newRow("4800") << 4800 << 416;     // 215.6
    QTest::newRow("9600") << 9600 << 308;     // 107.8
    QTest::newRow("19200") << 19200 << 254;   // 53.9
    QTest::newRow("57600") << 57600 << 218;   // 17.97
    QTest::newRow("115200") << 115200 << 209; // 8.98
}

// Measured on the scan: from the probe's write to the end of its unanswered try.
void TestAutoComm::replyWaitPerRate() {
    QFETCH(int, rate);
    QFETCH(int, waitMs);
    QCOMPARE(ReplyWaitMs(kProbe.size(), rate), waitMs);

    Bench bench;
    bench.serial.addPort(1);
    std::optional<std::int64_t> endedAt;
    bench.detector->EndDetect.connect([&](std::int32_t port, std::int32_t r, bool) {
        if (port == 1 && r == rate) {
            endedAt = bench.clock.nowMs();
        }
    });
    bench.start();
    QVERIFY(bench.clock.advanceUntilMs([&] { return endedAt.has_value(); }, kScanLimitMs));

    const auto probe = std::find_if(bench.writes.begin(), bench.writes.end(),
                                    [rate](const auto& w) { return w.baud == rate; });
    QVERIFY(probe != bench.writes.end());
    QCOMPARE(*endedAt - probe->at, std::int64_t{waitMs});
}

void TestAutoComm::garbageAtWrongRatesDoesNotEndTheScan() {
    Bench bench;
    bench.serial.addPort(1);
    bench.module = [&bench](int port, int baud, std::int64_t) {
        bench.serial.arrive(port, baud == 9600 ? kAnswer : kGarbage, wireMs(baud) + 2);
    };
    bench.start();
    QVERIFY(bench.runScan());

    QStringList expected = unanswered(1, ratesBefore(9600));
    expected << "S1/9600"
             << "R"
             << "E1/9600+"
             << "AllOK";
    QCOMPARE(bench.log, expected);
    QCOMPARE(bench.credits.size(), std::size_t{1});
    QCOMPARE(bench.credits[0].bytes, kAnswer);
}

void TestAutoComm::leftoverBytesAreNotCredited_data() {
    QTest::addColumn<int>("moduleRate");
    QTest::newRow("stray answer only") << 0;
    QTest::newRow("stray answer, module at 600") << 600;
}

// A good frame comes at the very end of the 300 bit/s try: the link has read it but announces
// it only during the 600 bit/s try. It belongs to neither; the module's own slow answer at
// 600 (after 600 ms, well within the margin) must still be found there.
void TestAutoComm::leftoverBytesAreNotCredited() {
    QFETCH(int, moduleRate);
    Bench bench;
    bench.serial.addPort(1);
    const std::int64_t late = ReplyWaitMs(kProbe.size(), 300) - 60;
    bench.module = [&bench, moduleRate, late](int port, int baud, std::int64_t) {
        if (baud == 300) {
            bench.serial.arrive(port, kStrayAnswer, late);
        } else if (baud == moduleRate) {
            bench.serial.arrive(port, kAnswer, 600);
        }
    };
    bench.start();
    QVERIFY(bench.runScan());

    if (moduleRate == 0) {
        QVERIFY(bench.credits.empty());
        QCOMPARE(bench.log.at(bench.log.size() - 2), QStringLiteral("E16/300-"));
    } else {
        QCOMPARE(bench.credits.size(), std::size_t{1});
        QCOMPARE(bench.credits[0].rate, moduleRate);
        QCOMPARE(bench.credits[0].bytes, kAnswer);
    }
    QCOMPARE(bench.log.mid(0, 3), QStringList({"S1/300", "E1/300-", "S1/600"}));
}

void TestAutoComm::quietAfterAllOk_data() {
    QTest::addColumn<bool>("destroyInAllOk");
    QTest::newRow("destroyed in AllOK") << true;
    QTest::newRow("kept after AllOK") << false;
}

// The window lets go of the detector in AllOK and may destroy it at once or later. A stray
// frame that comes at the very end of the last try (COM16 at 115200 bit/s) is announced by
// the link after the scan is over; it must neither restart Timer1 nor raise anything.
void TestAutoComm::quietAfterAllOk() {
    QFETCH(bool, destroyInAllOk);
    Bench bench;
    bench.serial.addPort(16);
    const std::int64_t late = ReplyWaitMs(kProbe.size(), 115200) - 60;
    bench.module = [&bench, late](int port, int baud, std::int64_t) {
        if (baud == 115200) {
            bench.serial.arrive(port, kStrayAnswer, late);
        }
    };
    bench.start();
    if (destroyInAllOk) {
        bench.detector->AllOK.connect([&bench] { bench.detector.reset(); });
    }
    QVERIFY(bench.runScan());
    QCOMPARE(bench.log.at(bench.log.size() - 2), QStringLiteral("E16/115200-"));
    QCOMPARE(bool(bench.detector), !destroyInAllOk);
    QCOMPARE(bench.comm.OnComm.hasReceivers(), !destroyInAllOk);

    bench.clock.advanceMs(kAfterScanMs);
    QVERIFY(!bench.timer1->enabled());
    QCOMPARE(bench.eventsAfterFinish, 0);
    QVERIFY(bench.credits.empty());
}

QTEST_GUILESS_MAIN(TestAutoComm)
#include "tst_cautocomm.moc"
