// SPDX-License-Identifier: MIT
// End to end on real time: the scan finds kt26sim on a pinned port at 4800 bit/s, through the
// link and the QSerialPort backend on the simulator's pseudo-terminal.

#include "codec/frame.h"
#include "detect/cautocomm.h"
#include "link/ccomm.h"
#include "link/qtseriallibrary.h"
#include "protocol/modulelists.h"
#include "toolkit/clock.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace kt26;

namespace {

constexpr int kSimReadyTimeoutMs = 5'000;
// COM1 at 300, 600, 1200 and 2400 bit/s waits 3650 + 1925 + 1063 + 631 ms before 4800 answers.
constexpr int kScanTimeoutMs = 20'000;
constexpr int kPinnedPort = 1;
constexpr int kModuleRate = 4800;

const Bytes kProbe{0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x84, 0x18};

} // namespace

class TestDetectEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void findsSimulatorAtItsPortAndRate();
    void cleanupTestCase();

private:
    QTemporaryDir config_;
    QProcess sim_;
};

void TestDetectEndToEnd::initTestCase() {
    QVERIFY(config_.isValid());
    // The ports folder under it is where kt26sim pins its port and where the backend looks.
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    sim_.setProgram(QStringLiteral(KT26SIM_PATH));
    sim_.setArguments(
        {"--com", QString::number(kPinnedPort), "--baud", QString::number(kModuleRate)});
    sim_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    sim_.start();
    QVERIFY2(sim_.waitForStarted(kSimReadyTimeoutMs), qPrintable(sim_.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(sim_.canReadLine(), kSimReadyTimeoutMs);
    const QString ready = QString::fromUtf8(sim_.readLine()).trimmed();
    QVERIFY2(ready.startsWith(QStringLiteral("kt26sim ready: COM%1 ").arg(kPinnedPort)),
             qPrintable(ready));
}

void TestDetectEndToEnd::findsSimulatorAtItsPortAndRate() {
    RealClock time;
    QtSerialLibrary serial;
    auto pollTimer = time.createTimer();
    auto timer1 = time.createTimer();
    cComm comm(serial, time);
    comm.InitObject(*pollTimer);
    timer1->Tick.connect([&timer1] { timer1->setEnabled(false); }); // the window's, first

    cAutoComm detector(time, kScanRates);
    detector.InitComm(comm, *timer1, kProbe);
    QStringList log;
    std::int32_t port = 0;
    std::int32_t rate = 0;
    Bytes reply;
    bool finished = false;
    detector.StartDetect.connect(
        [&](std::int32_t p, std::int32_t r) { log << QStringLiteral("S%1/%2").arg(p).arg(r); });
    detector.EndDetect.connect([&](std::int32_t p, std::int32_t r, bool ok) {
        log << QStringLiteral("E%1/%2%3").arg(p).arg(r).arg(ok ? '+' : '-');
    });
    detector.RecvData.connect([&](const Bytes& bytes, bool&) {
        port = detector.ComPort();
        rate = detector.Baudrate();
        reply = bytes;
    });
    detector.AllOK.connect([&] { finished = true; });
    detector.StartAutoDetect();

    QTRY_VERIFY_WITH_TIMEOUT(finished, kScanTimeoutMs);
    if (port != kPinnedPort || rate != kModuleRate) {
        qWarning().noquote() << log.join(' ') << '\n' << sim_.readAllStandardError();
    }
    QCOMPARE(port, kPinnedPort);
    QCOMPARE(rate, kModuleRate);
    QCOMPARE(log.last(), QStringLiteral("E%1/%2+").arg(kPinnedPort).arg(kModuleRate));
    QCOMPARE(log.count(), 10); // 300, 600, 1200, 2400 unanswered, then 4800
    // The module answers station 0 from its own address 1 with the five registers.
    QVERIFY2(reply.size() == 15, GetHEXString(reply).c_str());
    QCOMPARE(reply[0], std::uint8_t{0x01});
    QCOMPARE(reply[1], std::uint8_t{0x03});
    QCOMPARE(reply[2], std::uint8_t{10});
    QVERIFY(CheckCRC(reply));
    QVERIFY(!comm.PortOpen());
}

void TestDetectEndToEnd::cleanupTestCase() {
    sim_.terminate();
    sim_.waitForFinished(kSimReadyTimeoutMs);
}

QTEST_GUILESS_MAIN(TestDetectEndToEnd)
#include "tst_e2e_detect.moc"
