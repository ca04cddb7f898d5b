// SPDX-License-Identifier: MIT
// The window's buttons over network ports: the port list shows each address with what it
// is, and reads and sets go through kt26sim behind ser2net (RFC 2217) and behind its Modbus
// TCP gateway with the monitor showing RTU frames; a port whose server is gone is announced.

#include "tests/e2e/loopmeter.h"
#include "tests/e2e/networkpeers.h"
#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfixture.h"

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kReplyTimeoutMs = RealWindow::kReplyTimeoutMs;
constexpr int kLostTimeoutMs = NetworkPort::kConnectTimeoutMs + 2000;
constexpr int kRfcPort = 12;
constexpr int kGatewayPort = 13;
constexpr int kNobodyPort = 15;
constexpr int kFaultPort = 16;

struct HalfWay {
    const char* name;
    QString address; // %1: the peer's port
    kt26::testing::FakePeer::Kind peer;
    bool closes;
};
using Kind = kt26::testing::FakePeer::Kind;
const QList<HalfWay> kHalfWay{
    {"tcp, silent", "tcp://127.0.0.1:%1", Kind::Silent, false},
    {"modbus-tcp, silent", "modbus-tcp://127.0.0.1:%1", Kind::Silent, false},
    {"tcp, closes after the first byte", "tcp://127.0.0.1:%1", Kind::CloseAfterFirstByte, true},
    {"tcp, half a frame", "tcp://127.0.0.1:%1", Kind::HalfFrame, false},
    {"rfc2217, COM-PORT-OPTION refused", "rfc2217://127.0.0.1:%1", Kind::RefuseComPort, true},
    {"rfc2217, settings never confirmed", "rfc2217://127.0.0.1:%1", Kind::HalfComPort, true},
    {"host that does not resolve", "tcp://no-such-host.invalid:4001", Kind::None, true},
};
// The longest the event loop may go without a turn while a peer fails half-way.
// Alone the pauses measure 15 to 60 ms; with the machine loaded (builds and tests side by
// side) single pauses of 280 to 1,200 ms were seen in every kind of row, the machine's, not
// the window's, which the meter now leaves out. A wait on the connection (2 s for the Telnet
// settings, 5 s to connect) would show above the bound.
constexpr qint64 kLongestPauseMs = 1500;
constexpr int k9600 = 5; // entries of the rate list
constexpr int k19200 = 6;

} // namespace

class NetworkWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(w.valid());
        QVERIFY(QDir().mkpath(PortTable::defaultFolder()));
        gatewayPort = FreeLoopbackPort();
        QVERIFY(module.start(
            {"--com", "3", "--baud", "19200", "--modbus-tcp", QString::number(gatewayPort)},
            w.filePath("module.log")));
        QVERIFY(rfc.start(Ser2netProcess::Mode::Rfc2217, module.device(), w.folder.path()));
        QVERIFY(WaitForListener(gatewayPort, SimProcess::kReadyTimeoutMs));
        rfcAddress = QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc.port());
        gatewayAddress = QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(gatewayPort);
        nobodyAddress = QStringLiteral("tcp://127.0.0.1:%1").arg(FreeLoopbackPort());
        pin(kRfcPort, rfcAddress);
        pin(kGatewayPort, gatewayAddress);
        pin(kNobodyPort, nobodyAddress);
        // Each half-way peer on a port number and COM number of its own, pinned before the
        // window lists the ports.
        for (qsizetype i = 0; i < kHalfWay.size(); ++i) {
            const quint16 port = FreeLoopbackPort();
            halfWayPorts << port;
            pin(kFaultPort + static_cast<int>(i), QString(kHalfWay[i].address).arg(port));
        }
        w.backend =
            std::make_unique<QtSerialLibrary>(PortTable::defaultFolder(), ListSystemPorts, &w.time);
        QVERIFY(w.show());
    }

    void cleanupTestCase() {
        w.close();
        if (QTest::currentTestFailed()) {
            qWarning("kt26sim log:\n%s", qPrintable(module.log()));
        }
    }

    void portListShowsTheAddresses_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("rfc2217") << kRfcPort
                                 << rfcAddress +
                                        QStringLiteral(
                                            " (网络串口服务器，RFC 2217，串口参数由本工具设定)");
        QTest::newRow("modbus-tcp")
            << kGatewayPort
            << gatewayAddress + QStringLiteral(" (Modbus TCP 网关: 请求以 MBAP 发出，回复转换为 "
                                               "RTU 帧，监视窗显示 RTU 帧)");
        QTest::newRow("tcp") << kNobodyPort
                             << nobodyAddress +
                                    QStringLiteral(
                                        " (网络串口服务器，原始 TCP，串口参数由服务器设定)");
    }
    void portListShowsTheAddresses() {
        QFETCH(int, port);
        QFETCH(QString, tooltip);
        auto* ports = w.combo("ComboPort");
        const int entry = ports->findText(QStringLiteral("COM%1").arg(port));
        QVERIFY(entry >= 0);
        QCOMPARE(ports->itemData(entry, Qt::ToolTipRole).toString(), tooltip);
    }

    // A read and a set with its read-back on each kind; the monitor shows RTU frames either way.
    void buttonsOverTheNetwork_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::newRow("rfc2217") << kRfcPort << k19200;
        QTest::newRow("modbus-tcp") << kGatewayPort << k9600;
    }
    void buttonsOverTheNetwork() {
        QFETCH(int, port);
        QFETCH(int, rate);
        w.open(port, rate);
        QVERIFY(w->oComm()->PortOpen());
        w->panel().setText("Slaveaddr", "1");
        w->panel().setText("TC", "?");
        w.press("Command8");
        QTRY_COMPARE_WITH_TIMEOUT(w.text("TC"), QStringLiteral("25.3"), kReplyTimeoutMs);
        QCOMPARE(w.monitorLine(-2), QStringLiteral("01 03 02 00 FD 79 C5"));
        // -0.5 is FF FB on the wire: escaped in the Telnet stream, plain in MBAP.
        w->panel().setText("tadjust", "-0.5");
        w.press("Command9");
        waitForEcho(QStringLiteral("01 06 00 04 FF FB C8 78"));
        w->panel().setText("tadjust", "?");
        w.press("Command10");
        QTRY_COMPARE_WITH_TIMEOUT(w.text("tadjust"), QStringLiteral("-0.5"), kReplyTimeoutMs);
        w->panel().setText("tadjust", "0");
        w.press("Command9");
        waitForEcho(QStringLiteral("01 06 00 04 00 00 C8 0B"));
        w->control<QPushButton>("cmdClosePort")->click();
        QVERIFY(!w->oComm()->PortOpen());
    }

    // The open returns at once; the refused connection then closes the port with a monitor
    // line naming the address and the cause, and the port panel is usable again.
    void unreachableServerIsAnnounced() {
        QElapsedTimer took;
        took.start();
        w.open(kNobodyPort, k9600);
        // Not after the connection's time-out: the refusal comes while the loop turns.
        QVERIFY(took.elapsed() < NetworkPort::kConnectTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w->oComm()->PortOpen(), kLostTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(w->control("cmdOpenPort")->isEnabled(), kReplyTimeoutMs);
        const QString line = w.monitorLine(-2);
        QVERIFY2(line.startsWith(QStringLiteral("串口 COM%1 已断开").arg(kNobodyPort)),
                 qPrintable(line));
        QVERIFY2(line.contains(nobodyAddress + QStringLiteral(": connection refused")),
                 qPrintable(line));
    }

    // Peers that fail half-way: whatever they do, the window keeps answering, reads still
    // go out and the port ends up closed or still open, never stuck.
    void halfWayPeersNeverFreezeTheWindow_data() {
        QTest::addColumn<int>("row");
        for (qsizetype i = 0; i < kHalfWay.size(); ++i) {
            QTest::newRow(kHalfWay[i].name) << static_cast<int>(i);
        }
    }
    void halfWayPeersNeverFreezeTheWindow() {
        QFETCH(int, row);
        const HalfWay& h = kHalfWay[row];
        const quint16 port = halfWayPorts[row];
        const std::unique_ptr<FakePeer> fake = FakePeer::Make(h.peer, port);
        QVERIFY(fake || h.peer == Kind::None);
        const QString address = QString(h.address).arg(port);
        const int com = kFaultPort + row;
        LoopMeter meter;
        meter.start();
        w.open(com, k9600);
        QCOMPARE(w.combo("ComboPort")->currentText(), QStringLiteral("COM%1").arg(com));
        w->panel().setText("Slaveaddr", "1");
        // Reads pressed while the connection fails, one every 300 ms for 3 s: past the
        // Telnet peer's 2 s for confirming the settings.
        for (int i = 0; i < 10; ++i) {
            if (w->control("Command8")->isEnabled()) {
                w.press("Command8");
            }
            QTest::qWait(300);
        }
        meter.stop();
        qInfo("%s: longest pause %lld ms of its own, %lld by the wall clock, over %lld ticks, "
              "port %s",
              QTest::currentDataTag(), meter.longestGapMs(), meter.longestWallGapMs(),
              meter.ticks(), w->oComm()->PortOpen() ? "still open" : "closed");
        QVERIFY2(meter.longestGapMs() < kLongestPauseMs,
                 qPrintable(QString::number(meter.longestGapMs())));
        QVERIFY(meter.ticks() > 0);
        // A peer that takes the connection and then stays silent leaves the port open, with
        // the reads still going out; the others close it, naming the address.
        if (h.closes) {
            QVERIFY(!w->oComm()->PortOpen());
            QVERIFY2(w.monitorLine(-2).contains(address), qPrintable(w.monitorLine(-2)));
        } else {
            QVERIFY(w->oComm()->PortOpen());
            QCOMPARE(w.monitorLine(-2), QStringLiteral("01 03 00 0A 00 01 A4 08"));
        }
    }

    void cleanup() {
        if (w->oComm()->PortOpen()) {
            w->control<QPushButton>("cmdClosePort")->click();
        }
    }

private:
    // A write's reply is its echo, logged under "接收: ".
    void waitForEcho(const QString& frame) {
        QTRY_VERIFY_WITH_TIMEOUT(w.monitorLine(-3) == QStringLiteral("接收: ") &&
                                     w.monitorLine(-2) == frame,
                                 kReplyTimeoutMs);
    }

    void pin(int number, const QString& address) {
        QFile file(PortTable::defaultFolder() + QStringLiteral("/com%1").arg(number));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(address.toUtf8() + '\n');
    }

    RealWindow w;
    SimProcess module;
    Ser2netProcess rfc;
    quint16 gatewayPort = 0;
    QString rfcAddress;
    QString gatewayAddress;
    QString nobodyAddress;
    QList<quint16> halfWayPorts;
};

QTEST_MAIN(NetworkWindow)
#include "tst_e2e_network_window.moc"
