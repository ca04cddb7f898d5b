// SPDX-License-Identifier: MIT
// Network ports end to end on loopback: kt26sim behind ser2net (raw TCP and RFC 2217) and
// behind its own Modbus TCP gateway, reached through ports-folder addresses by the window's
// link over the serial library; pyserial and mbpoll as independent clients of the same peers;
// and every kind of bad address or peer, each failing with the address and the cause.

#include "codec/frame.h"
#include "link/ccomm.h"
#include "link/qtseriallibrary.h"
#include "tests/e2e/networkpeers.h"
#include "tests/e2e/simprocess.h"

#include <QTemporaryDir>
#include <memory>
#include <optional>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kReplyTimeoutMs = 3000;
// Past the connection and the RFC 2217 answer timeouts, with room to spare.
constexpr int kFailureTimeoutMs = NetworkPort::kConnectTimeoutMs + 2000;
// OpenComm never waits for the network: far below any connection's time.
constexpr qint64 kOpenBudgetMs = 50;

constexpr int kRawPort = 11;
constexpr int kRfcPort = 12;
constexpr int kGatewayPort = 13;
constexpr int kGatewayUnitPort = 14;

const char* const kReadTemperature = "01 03 00 0A 00 01 A4 08";
const char* const kTemperatureReply = "01 03 02 00 FD 79 C5";

QString Hex(const Bytes& b) {
    return QString::fromStdString(GetHEXString(b));
}

} // namespace

class NetworkEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        QVERIFY(QDir().mkpath(portsFolder()));
        gatewayPort = FreeLoopbackPort();
        QVERIFY(atNineSix.start({"--com", "3", "--modbus-tcp", QString::number(gatewayPort)},
                                config.filePath("ninesix.log")));
        // A module at 19200 answers only once RFC 2217 has changed the server's rate.
        QVERIFY(
            atNineteen.start({"--com", "4", "--baud", "19200"}, config.filePath("nineteen.log")));
        QVERIFY(raw.start(Ser2netProcess::Mode::Raw, atNineSix.device(), config.path()));
        QVERIFY(rfc.start(Ser2netProcess::Mode::Rfc2217, atNineteen.device(), config.path()));
        QVERIFY(WaitForListener(gatewayPort, SimProcess::kReadyTimeoutMs));
        pin(kRawPort, QStringLiteral("tcp://127.0.0.1:%1").arg(raw.port()));
        pin(kRfcPort, QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc.port()));
        pin(kGatewayPort, QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(gatewayPort));
        pin(kGatewayUnitPort, QStringLiteral("modbus-tcp://127.0.0.1:%1?unit=1").arg(gatewayPort));
        library =
            std::make_unique<QtSerialLibrary>(PortTable::defaultFolder(), ListSystemPorts, &time);
    }

    void cleanupTestCase() {
        if (QTest::currentTestFailed()) {
            qWarning("9600 module:\n%s\n19200 module:\n%s", qPrintable(atNineSix.log()),
                     qPrintable(atNineteen.log()));
        }
    }

    // Each kind answers the temperature read with the module's RTU frame.
    void readThroughEachKind_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::newRow("tcp 01 03 00 0A 00 01 A4 08")
            << kRawPort << 9600 << kReadTemperature << kTemperatureReply;
        QTest::newRow("rfc2217 01 03 00 0A 00 01 A4 08")
            << kRfcPort << 19200 << kReadTemperature << kTemperatureReply;
        QTest::newRow("modbus-tcp 01 03 00 0A 00 01 A4 08")
            << kGatewayPort << 9600 << kReadTemperature << kTemperatureReply;
        // Station 0 is answered from the module's own address 1; the gateway's answer is
        // given the station asked, with a CRC of its own.
        QTest::newRow("modbus-tcp 00 03 00 21 00 01 D5 D1")
            << kGatewayPort << 9600 << "00 03 00 21 00 01 D5 D1"
            << "00 03 02 12 34 88 F3";
        QTest::newRow("modbus-tcp?unit=1 09 03 00 21 00 01 D5 48")
            << kGatewayUnitPort << 9600 << "09 03 00 21 00 01 D5 48"
            << "09 03 02 12 34 54 F2";
        // Data bytes 0xFF go through the Telnet stream escaped and come back whole.
        QTest::newRow("rfc2217 01 06 00 04 FF FB C8 78")
            << kRfcPort << 19200 << "01 06 00 04 FF FB C8 78"
            << "01 06 00 04 FF FB C8 78";
        QTest::newRow("rfc2217 01 06 00 04 00 00 C8 0B")
            << kRfcPort << 19200 << "01 06 00 04 00 00 C8 0B"
            << "01 06 00 04 00 00 C8 0B";
    }

    void readThroughEachKind() {
        QFETCH(int, port);
        QFETCH(int, rate);
        QFETCH(QString, request);
        QFETCH(QString, reply);
        cComm link(*library, time);
        link.InitObject(*pollTimer);
        openQuickly(link, port, rate);
        QCOMPARE(roundTrip(link, request), reply);
        link.CloseComm();
    }

    // The tool's RFC 2217 client sets the server's rate: the module reads it off its terminal.
    void rfc2217SetsTheServersRate() {
        cComm link(*library, time);
        link.InitObject(*pollTimer);
        openQuickly(link, kRfcPort, 9600);
        QCOMPARE(roundTrip(link, kReadTemperature, 1000), QString());
        QTRY_VERIFY_WITH_TIMEOUT(
            atNineteen.log().contains(QStringLiteral("ignored: PC side at 9600 bit/s")),
            kReplyTimeoutMs);
        link.CloseComm();
        openQuickly(link, kRfcPort, 19200);
        QCOMPARE(roundTrip(link, kReadTemperature), QString::fromLatin1(kTemperatureReply));
        QVERIFY(atNineteen.log().contains(QStringLiteral("PC side now at 19200 bit/s")));
        link.CloseComm();
    }

    // pyserial's own RFC 2217 client against the same server agrees: at 19200 the module
    // answers, at 9600 it does not.
    void pyserialAgrees_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("reply");
        QTest::newRow("19200") << 19200 << "01030200fd79c5";
        QTest::newRow("9600") << 9600 << "";
    }
    void pyserialAgrees() {
        QFETCH(int, rate);
        QFETCH(QString, reply);
        // ign_set_control: a pseudo-terminal has no modem lines for ser2net to set.
        const QString script =
            QStringLiteral("import serial, sys, time\n"
                           "s = serial.serial_for_url('rfc2217://127.0.0.1:%1?ign_set_control', "
                           "baudrate=%2, timeout=0.5)\n"
                           "s.write(bytes.fromhex('%3'))\n"
                           "print(s.read(7).hex())\n"
                           "s.close()\n")
                .arg(rfc.port())
                .arg(rate)
                .arg(QString::fromLatin1(kReadTemperature).remove(u' '));
        QCOMPARE(runPeer(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script}),
                 reply);
    }

    // mbpoll, a Modbus TCP master of its own, reads the same registers through the gateway.
    void mbpollAgrees() {
        const QString out = runPeer(QStringLiteral("mbpoll"),
                                    {"-m", "tcp", "-p", QString::number(gatewayPort), "-a", "1",
                                     "-r", "11", "-c", "1", "-1", "127.0.0.1"});
        QVERIFY2(out.contains(QStringLiteral("[11]: \t253")), qPrintable(out));
    }

    // A number sweep opens and closes every port: no server hears of it.
    void sweepMakesNoConnection() {
        FakePeer peer([this](QTcpSocket* s) {
            ++connections;
            s->disconnectFromHost();
        });
        QVERIFY(peer.listen());
        pin(20, QStringLiteral("tcp://127.0.0.1:%1").arg(peer.port()));
        cComm link(*library, time);
        std::vector<std::int32_t> ports;
        const int n = link.GetComPortList(ports);
        QVERIFY(std::find(ports.begin(), ports.begin() + n, 20) != ports.begin() + n);
        QTest::qWait(300);
        QCOMPARE(connections, 0);
        QFile::remove(portsFolder() + QStringLiteral("/com20"));
    }

    // Mistakes in the address fail the open at once; a peer that cannot serve fails the port
    // soon after, announced as a lost port. Either way the message names the address and the
    // cause, and the open itself never waits.
    void badAddressesAndPeers_data() {
        QTest::addColumn<QString>("address"); // %1: the fake peer's port
        QTest::addColumn<int>("peer");        // -1: none
        QTest::addColumn<bool>("failsAtOpen");
        QTest::addColumn<QString>("cause");
        const int none = -1;
        QTest::newRow("unknown scheme")
            << "telnet://127.0.0.1:23" << none << true << "unknown scheme \"telnet\"";
        QTest::newRow("malformed")
            << "tcp//127.0.0.1:4001" << none << true << "not a network address";
        QTest::newRow("port out of range") << "tcp://127.0.0.1:70000" << none << true
                                           << "port \"70000\" is not a number from 1 to 65535";
        QTest::newRow("unit out of range")
            << "modbus-tcp://127.0.0.1:502?unit=256" << none << true << "unit \"256\"";
        QTest::newRow("empty file") << "" << none << true << "not a network address";
        QTest::newRow("host that does not resolve")
            << "tcp://no-such-host.invalid:4001" << none << false
            << "host \"no-such-host.invalid\" not found";
        QTest::newRow("refused") << "tcp://127.0.0.1:%1" << int(Peer::Refusing) << false
                                 << "connection refused";
        QTest::newRow("closes at once") << "tcp://127.0.0.1:%1" << int(Peer::Closing) << false
                                        << "closed the connection at once";
        QTest::newRow("rfc2217 closes at once") << "rfc2217://127.0.0.1:%1" << int(Peer::Closing)
                                                << false << "closed the connection at once";
        QTest::newRow("telnet without COM-PORT-OPTION")
            << "rfc2217://127.0.0.1:%1" << int(Peer::NoComPort) << false
            << "refuses the COM-PORT-OPTION";
        QTest::newRow("rfc2217 to a silent peer") << "rfc2217://127.0.0.1:%1" << int(Peer::Silent)
                                                  << false << "no answer to the COM-PORT-OPTION";
        QTest::newRow("modbus-tcp to a Telnet server")
            << "modbus-tcp://127.0.0.1:%1" << int(Peer::Telnet) << false << "not Modbus TCP";
    }

    void badAddressesAndPeers() {
        QFETCH(QString, address);
        QFETCH(int, peer);
        QFETCH(bool, failsAtOpen);
        QFETCH(QString, cause);
        std::unique_ptr<FakePeer> fake = makePeer(peer);
        quint16 peerPort = fake ? fake->port() : 0;
        if (peer == int(Peer::Refusing)) {
            peerPort = FreeLoopbackPort();
        }
        if (address.contains(QStringLiteral("%1"))) {
            address = address.arg(peerPort);
        }
        constexpr int kPort = 21;
        pin(kPort, address);
        cComm link(*library, time);
        link.InitObject(*pollTimer);
        sweep(link);
        std::optional<PortError> lost;
        link.OnPortLost.connect([&lost](const PortError& e) { lost = e; });
        QElapsedTimer took;
        took.start();
        const OpenStatus status = link.OpenComm(kPort, 9600, 0, 0);
        QVERIFY(took.elapsed() < kOpenBudgetMs);
        PortError error;
        if (failsAtOpen) {
            QCOMPARE(status, OpenStatus::LibraryFailed);
            error = link.LastError();
        } else {
            QCOMPARE(status, OpenStatus::Opened);
            // The frame waits for the connection, which never comes to be.
            QVERIFY(link.SendData(*BuildFrame("01 03 00 0A 00 01")));
            QTRY_VERIFY_WITH_TIMEOUT(lost.has_value(), kFailureTimeoutMs);
            QVERIFY(!link.PortOpen());
            QCOMPARE(lost->kind, PortError::Kind::Lost);
            error = *lost;
        }
        QVERIFY2(error.detail.startsWith(address + QStringLiteral(": ")) ||
                     (address.isEmpty() && error.detail.startsWith(QStringLiteral("\"\": "))),
                 qPrintable(error.detail));
        QVERIFY2(error.detail.contains(cause), qPrintable(error.detail));
        QFile::remove(portsFolder() + QStringLiteral("/com%1").arg(kPort));
    }

    // A gateway's late answer to an earlier request (another transaction id) is dropped; the
    // answer to this one comes through, whatever its unit id, given the station asked.
    void gatewayAnswersMatchTheirRequest() {
        FakePeer gateway([](QTcpSocket* s) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                const QByteArray request = s->readAll();
                const auto hi = static_cast<quint8>(request[0]);
                const auto lo = static_cast<quint8>(request[1]);
                const QByteArray stale = QByteArray::fromHex("00000000000501030200aa");
                QByteArray right = QByteArray::fromHex("0000000000050903021234");
                right[0] = static_cast<char>(hi);
                right[1] = static_cast<char>(lo);
                QByteArray older = stale;
                older[0] = static_cast<char>(hi);
                older[1] = static_cast<char>(lo - 1);
                s->write(older + right);
            });
        });
        QVERIFY(gateway.listen());
        constexpr int kPort = 22;
        pin(kPort, QStringLiteral("modbus-tcp://127.0.0.1:%1?unit=9").arg(gateway.port()));
        cComm link(*library, time);
        link.InitObject(*pollTimer);
        sweep(link);
        openQuickly(link, kPort, 9600);
        QCOMPARE(roundTrip(link, "01 03 00 21 00 01 D4 00"),
                 QStringLiteral("01 03 02 12 34 B5 33"));
        link.CloseComm();
        QFile::remove(portsFolder() + QStringLiteral("/com%1").arg(kPort));
    }

    // The server going away closes the port and announces it; the next open connects anew.
    void droppedConnectionIsALostPort() {
        cComm link(*library, time);
        link.InitObject(*pollTimer);
        std::optional<PortError> lost;
        link.OnPortLost.connect([&lost](const PortError& e) { lost = e; });
        openQuickly(link, kRawPort, 9600);
        QCOMPARE(roundTrip(link, kReadTemperature), QString::fromLatin1(kTemperatureReply));
        raw.stop();
        QTRY_VERIFY_WITH_TIMEOUT(lost.has_value(), kFailureTimeoutMs);
        QVERIFY(!link.PortOpen());
        QVERIFY2(lost->detail.contains(QStringLiteral("tcp://127.0.0.1:%1: the server closed "
                                                      "the connection")
                                           .arg(raw.port())),
                 qPrintable(lost->detail));
        // Nothing reconnects by itself: a new open does, and finds no server now.
        lost.reset();
        openQuickly(link, kRawPort, 9600);
        QVERIFY(link.SendData(*BuildFrame("01 03 00 0A 00 01")));
        QTRY_VERIFY_WITH_TIMEOUT(lost.has_value(), kFailureTimeoutMs);
        QVERIFY2(lost->detail.contains(QStringLiteral("connection refused")),
                 qPrintable(lost->detail));
    }

private:
    enum class Peer { Refusing, Closing, NoComPort, Silent, Telnet };

    static std::unique_ptr<FakePeer> makePeer(int peer) {
        FakePeer::Behaviour b;
        switch (peer) {
        case int(Peer::Closing):
            b = FakePeer::CloseAtOnce;
            break;
        case int(Peer::NoComPort):
            b = FakePeer::RefuseComPort;
            break;
        case int(Peer::Silent):
            b = FakePeer::Silent;
            break;
        case int(Peer::Telnet):
            b = FakePeer::TalkTelnet;
            break;
        default:
            return nullptr;
        }
        auto fake = std::make_unique<FakePeer>(b);
        return fake->listen() ? std::move(fake) : nullptr;
    }

    static QString portsFolder() { return PortTable::defaultFolder(); }

    // The window lists the ports before the operator picks one; an entry pinned later is
    // opened as the list shows it.
    static void sweep(cComm& link) {
        std::vector<std::int32_t> ports;
        QVERIFY(link.GetComPortList(ports) > 0);
    }

    void pin(int number, const QString& address) {
        QFile file(portsFolder() + QStringLiteral("/com%1").arg(number));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(address.toUtf8() + '\n');
    }

    void openQuickly(cComm& link, int port, int rate) {
        QElapsedTimer took;
        took.start();
        QCOMPARE(link.OpenComm(port, rate, 0, 0), OpenStatus::Opened);
        QVERIFY(took.elapsed() < kOpenBudgetMs);
    }

    // The frame out and whatever the link framed in reply; empty when nothing came.
    QString roundTrip(cComm& link, const QString& request, int waitMs = kReplyTimeoutMs) {
        bool framed = false;
        const auto id = link.OnComm.connect([&framed] { framed = true; });
        const auto frame = GetByteArrForHexString(request.toStdString());
        if (!frame || !link.SendData(*frame)) {
            link.OnComm.disconnect(id);
            return QStringLiteral("(not sent)");
        }
        QElapsedTimer waited;
        waited.start();
        while (!framed && waited.elapsed() < waitMs) {
            QTest::qWait(10);
        }
        link.OnComm.disconnect(id);
        return framed ? Hex(link.GetData()) : QString();
    }

    static QString runPeer(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            return QStringLiteral("(timed out)");
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir config;
    SimProcess atNineSix;
    SimProcess atNineteen;
    Ser2netProcess raw;
    Ser2netProcess rfc;
    quint16 gatewayPort = 0;
    int connections = 0;
    RealClock time;
    std::unique_ptr<Timer> pollTimer = time.createTimer();
    std::unique_ptr<QtSerialLibrary> library;
};

QTEST_MAIN(NetworkEndToEnd)
#include "tst_e2e_network.moc"
