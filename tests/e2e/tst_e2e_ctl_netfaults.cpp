// SPDX-License-Identifier: MIT
// kt26ctl against network peers that fail half-way, on loopback: a server that takes the
// connection and never answers, one that closes after the first byte, one that sends half a
// frame and stalls, Telnet peers that refuse or half-answer the COM-PORT-OPTION, a host that
// does not resolve, one that never completes the connection. Each ends with its exit code and
// message within its bound of time.

#include "tests/e2e/ctlprocess.h"
#include "tests/e2e/networkpeers.h"

#include <QTemporaryDir>

using namespace kt26::testing;

namespace {

// The connection's own allowance (5 s) and the reply's timeout, and a second to spare.
constexpr int kConnectBoundMs = 5000;

using Run = CtlRun;

// Runs kt26ctl while this event loop serves the fake peers.
Run Ctl(const QStringList& args) {
    CtlOptions options;
    options.serveEvents = true;
    return RunCtl(args, options);
}

} // namespace

class CtlNetFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    }

    void peers_data() {
        QTest::addColumn<QString>("address"); // %1: the peer's port
        QTest::addColumn<int>("peer");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("boundMs");
        const int reply = 2 * 307 + 1000; // two tries of a read, and a second to spare
        QTest::newRow("tcp, accepts and never answers")
            << "tcp://127.0.0.1:%1" << int(FakePeer::Kind::Silent) << 3 << "temperature  no reply\n"
            << "kt26ctl: temperature: no reply from station 1 on ADDRESS (2 tries)\n"
            << reply;
        QTest::newRow("modbus-tcp, accepts and never answers")
            << "modbus-tcp://127.0.0.1:%1" << int(FakePeer::Kind::Silent) << 3
            << "temperature  no reply\n"
            << "kt26ctl: temperature: no reply from station 1 on ADDRESS (2 tries)\n"
            << reply;
        QTest::newRow("tcp, closes after the first byte")
            << "tcp://127.0.0.1:%1" << int(FakePeer::Kind::CloseAfterFirstByte) << 3
            << "temperature  port lost\n"
            << "kt26ctl: temperature: port lost\n"
            << reply;
        QTest::newRow("modbus-tcp, closes after the first byte")
            << "modbus-tcp://127.0.0.1:%1" << int(FakePeer::Kind::CloseAfterFirstByte) << 3
            << "temperature  port lost\n"
            << "kt26ctl: temperature: port lost\n"
            << reply;
        QTest::newRow("tcp, half a frame and stalls")
            << "tcp://127.0.0.1:%1" << int(FakePeer::Kind::HalfFrame) << 3
            << "temperature  reply too short: 01 03 02\n"
            << "kt26ctl: temperature: reply too short: 01 03 02\n"
            << reply;
        QTest::newRow("rfc2217, COM-PORT-OPTION refused")
            << "rfc2217://127.0.0.1:%1" << int(FakePeer::Kind::RefuseComPort) << 2 << ""
            << "kt26ctl: cannot open ADDRESS: the server refuses the COM-PORT-OPTION (RFC 2217), "
               "so "
               "it cannot take the line settings; use tcp:// if its settings are fixed\n"
            << kConnectBoundMs;
        QTest::newRow("rfc2217, COM-PORT-OPTION agreed, settings never confirmed")
            << "rfc2217://127.0.0.1:%1" << int(FakePeer::Kind::HalfComPort) << 2 << ""
            << "kt26ctl: cannot open ADDRESS: the server did not confirm the line settings within "
               "2 s\n"
            << kConnectBoundMs;
        QTest::newRow("host that does not resolve")
            << "tcp://no-such-host.invalid:4001" << int(FakePeer::Kind::None) << 2 << ""
            << "kt26ctl: cannot open ADDRESS: host \"no-such-host.invalid\" not found\n"
            << kConnectBoundMs;
    }

    void peers() {
        QFETCH(QString, address);
        QFETCH(int, peer);
        QFETCH(int, exit);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, boundMs);
        const std::unique_ptr<FakePeer> fake = FakePeer::Make(FakePeer::Kind(peer));
        QVERIFY(fake || FakePeer::Kind(peer) == FakePeer::Kind::None);
        if (fake) {
            address = address.arg(fake->port());
        }
        const Run r = Ctl({"-p", address, "get", "temperature"});
        QCOMPARE(r.out, out);
        QCOMPARE(r.err, QString(err).replace(QStringLiteral("ADDRESS"), address));
        QCOMPARE(r.exit, exit);
        qInfo("%s: exit %d after %lld ms", QTest::currentDataTag(), r.exit, r.tookMs);
        QVERIFY2(r.tookMs < boundMs, qPrintable(QString::number(r.tookMs)));
    }

    // The connection's own timeout: a peer that never completes it.
    void connectionNeverMade_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QStringList>("command");
        const QStringList get{"get", "temperature"};
        QTest::newRow("tcp, get") << "tcp" << get;
        QTest::newRow("rfc2217, get") << "rfc2217" << get;
        QTest::newRow("modbus-tcp, get") << "modbus-tcp" << get;
        QTest::newRow("rfc2217, profile save")
            << "rfc2217" << QStringList{"profile", "save", dir.filePath("p.json")};
    }
    void connectionNeverMade() {
        QFETCH(QString, scheme);
        QFETCH(QStringList, command);
        BlackHole hole;
        QVERIFY(hole.open());
        QVERIFY2(hole.swallows(500), "the system made the connection: no black hole here");
        const QString address = QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(hole.port());
        const Run r = Ctl(QStringList{"-p", address} + command);
        QCOMPARE(r.out, QString());
        QCOMPARE(
            r.err,
            QStringLiteral("kt26ctl: cannot open %1: no connection within 3 s\n").arg(address));
        QCOMPARE(r.exit, 2);
        qInfo("%s: exit %d after %lld ms", QTest::currentDataTag(), r.exit, r.tookMs);
        QVERIFY2(r.tookMs >= 3000 && r.tookMs < 3000 + 1000, qPrintable(QString::number(r.tookMs)));
        QVERIFY(!QFile::exists(dir.filePath("p.json")));
    }

private:
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(CtlNetFaults)
#include "tst_e2e_ctl_netfaults.moc"
