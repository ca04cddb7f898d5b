// SPDX-License-Identifier: MIT
// The link over a line whose adapter echoes: cComm frames what the echo filter under it lets
// through, on virtual time against the fake library; and the RS-485 request, refused by the
// fake and by a real pseudo-terminal, which has no RS-485 mode.
#include "link/ccomm.h"
#include "link/echoline.h"
#include "testing/fakeseriallibrary.h"
#include "tests/link/linktestbytes.h"
#include "tests/ui/main/ptyports.h"

#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace kt26;
using kt26::test::Hex;
using kt26::test::HexOf;
using kt26::test::kRequest;
using kt26::test::kSeven;

namespace {

constexpr int kPort = 3;
// The write of offset 0.5: the module's reply is the request itself.
const QByteArray kWrite = "010600040005"
                          "0808";

// The module 5 ms after the request; the adapter's echo, when it echoes, at once.
struct Rig {
    Rig() : library(clock), line(library), timer(clock.createTimer()), comm(line, clock) {
        library.addPort(kPort);
        comm.InitObject(*timer);
        comm.OnComm.connect([this] { frames.push_back(comm.GetData()); });
        library.onWrite = [this](int port, const Bytes& written, int, int) {
            if (adapterEchoes) {
                library.arrive(port, written);
            }
            if (moduleAnswers) {
                library.arrive(port, written == Hex(kRequest) ? Hex(kSeven) : written, 5);
            }
        };
    }
    QByteArray ask(const QByteArray& request) {
        frames.clear();
        (void)comm.SendData(Hex(request));
        clock.advanceMs(1000);
        return HexOf(frames);
    }

    testing::VirtualClock clock;
    FakeSerialLibrary library;
    EchoLine line;
    std::unique_ptr<Timer> timer;
    cComm comm;
    bool adapterEchoes = true;
    bool moduleAnswers = true;
    std::vector<Bytes> frames;
};

QString finding(std::optional<bool> echoes) {
    return !echoes ? "unknown" : *echoes ? "echoes" : "none";
}

} // namespace

class TestEchoLine : public QObject {
    Q_OBJECT

private slots:
    // What each announced frame held (frames split by |), and what the line found.
    void frames_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("adapterEchoes");
        QTest::addColumn<bool>("moduleAnswers");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("announced");
        QTest::addColumn<QString>("found");
        // Off: the echo and the reply within 100 ms of each other are one frame, whose CRC
        // fails: the fault that suppression is for.
        QTest::newRow("off: read")
            << "off" << true << true << kRequest << kRequest + kSeven << "none";
        QTest::newRow("on: read") << "on" << true << true << kRequest << kSeven << "echoes";
        QTest::newRow("auto: read") << "auto" << true << true << kRequest << kSeven << "echoes";
        QTest::newRow("on: write") << "on" << true << true << kWrite << kWrite << "echoes";
        QTest::newRow("on: write, module silent")
            << "on" << true << false << kWrite << QByteArray() << "echoes";
        QTest::newRow("auto: no echo on the line")
            << "auto" << false << true << kRequest << kSeven << "none";
        QTest::newRow("on: no echo on the line, the read still passes")
            << "on" << false << true << kRequest << kSeven << "echoes";
    }

    void frames() {
        QFETCH(QString, mode);
        QFETCH(bool, adapterEchoes);
        QFETCH(bool, moduleAnswers);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, announced);
        QFETCH(QString, found);
        Rig rig;
        rig.adapterEchoes = adapterEchoes;
        rig.moduleAnswers = moduleAnswers;
        rig.line.setEcho(kPort, *EchoModeByName(mode.toStdString()));
        QCOMPARE(rig.comm.OpenComm(kPort, 9600, 0, 0), OpenStatus::Opened);
        QCOMPARE(rig.ask(request), announced);
        QCOMPARE(finding(rig.line.echoes(kPort)), found);
    }

    // Auto keeps what the first read found for the connection: the write after it needs the
    // module's own reply behind its echo. A new open finds afresh.
    void autoKeepsItsFindingUntilClosed() {
        Rig rig;
        rig.line.setEcho(kPort, EchoMode::Auto);
        QCOMPARE(rig.comm.OpenComm(kPort, 9600, 0, 0), OpenStatus::Opened);
        QCOMPARE(rig.ask(kRequest), kSeven);
        rig.moduleAnswers = false;
        QCOMPARE(rig.ask(kWrite), QByteArray());
        rig.comm.CloseComm();
        rig.adapterEchoes = false;
        rig.moduleAnswers = true;
        QCOMPARE(rig.comm.OpenComm(kPort, 9600, 0, 0), OpenStatus::Opened);
        QCOMPARE(finding(rig.line.echoes(kPort)), QString("unknown"));
        QCOMPARE(rig.ask(kRequest), kSeven);
        QCOMPARE(rig.ask(kWrite), kWrite);
        QCOMPARE(finding(rig.line.echoes(kPort)), QString("none"));
    }

    // Bytes held as a possible echo and then given back come out with a full read's: none is
    // lost, none written past the caller's buffer, the order kept.
    void heldBytesNeverOverrunARead() {
        Rig rig;
        rig.adapterEchoes = false;
        rig.moduleAnswers = false;
        rig.line.setEcho(kPort, EchoMode::On);
        QCOMPARE(rig.comm.OpenComm(kPort, 9600, 0, 0), OpenStatus::Opened);
        (void)rig.comm.SendData(Hex(kRequest));
        // Two bytes that begin like the echo, then a burst of a whole read's size.
        rig.library.arrive(kPort, Hex("0103"));
        Bytes burst(cComm::kRxChunkSize, 0x55);
        rig.library.arrive(kPort, burst, 60);
        rig.clock.advanceMs(1000);
        Bytes all;
        for (const Bytes& f : rig.frames) {
            all.insert(all.end(), f.begin(), f.end());
        }
        Bytes expected = Hex("0103");
        expected.insert(expected.end(), burst.begin(), burst.end());
        QCOMPARE(HexOf(all), HexOf(expected));
    }

    // The fake has no RS-485 mode: the open fails and says it was that; the port list's sweep
    // still finds the port, since it only looks whether a number opens.
    void rs485RefusedFailsTheOpen() {
        Rig rig;
        rig.line.setRs485(kPort, true);
        std::vector<std::int32_t> ports;
        QCOMPARE(rig.comm.GetComPortList(ports), 1);
        QCOMPARE(ports[0], kPort);
        QCOMPARE(rig.comm.OpenComm(kPort, 9600, 0, 0), OpenStatus::LibraryFailed);
        QVERIFY(!rig.comm.PortOpen());
        QVERIFY(rig.comm.LastError().rs485Refused);
        QCOMPARE(rig.comm.LastError().kind, PortError::Kind::UnsupportedSetting);
        QVERIFY(!rig.library.isOpen(kPort));
        rig.line.setRs485(kPort, false);
        QCOMPARE(rig.comm.OpenComm(kPort, 9600, 0, 0), OpenStatus::Opened);
        QVERIFY(!rig.comm.LastError().rs485Refused);
    }

    // The kernel's answer on a real pseudo-terminal: no RS-485 mode (ENOTTY), said so.
    void pseudoTerminalRefusesTheRequest() {
        testing::Pty pty;
        QVERIFY(pty.valid());
        const int fd = ::open(pty.slave().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        const Rs485Outcome outcome = EnableRs485(fd);
        ::close(fd);
        QVERIFY(!outcome.on);
        QCOMPARE(outcome.error, ENOTTY);
        QVERIFY2(outcome.detail.startsWith("TIOCSRS485: "), qPrintable(outcome.detail));
    }

    // The same through the window's serial library on that terminal.
    void windowLibraryRefusesOnAPseudoTerminal() {
        testing::Pty pty;
        testing::PtyPorts ports;
        QVERIFY(pty.valid());
        QVERIFY(ports.pin(7, pty.slave()));
        const auto library = ports.library();
        EchoLine line(*library);
        line.setRs485(7, true);
        QVERIFY(line.sio_open(7) != 0);
        const PortError e = line.lastError(7);
        QVERIFY(e.rs485Refused);
        QVERIFY2(e.detail.startsWith("TIOCSRS485: "), qPrintable(e.detail));
        line.sio_close(7);
        line.setRs485(7, false);
        QCOMPARE(line.sio_open(7), 0);
        line.sio_close(7);
    }
};

QTEST_GUILESS_MAIN(TestEchoLine)
#include "tst_echoline.moc"
