// SPDX-License-Identifier: MIT
// The network transport's connect and answer timeouts run on the clock it is given: on virtual
// time they fall due exactly when the clock gets there, whatever real time passes meanwhile.

#include "client/networktransport.h"
#include "testing/virtualclock.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using kt26::NetworkAddress;
using kt26::PortError;
using kt26::client::NetworkTransport;
using kt26::testing::VirtualClock;

class TestNetworkTransport : public QObject {
    Q_OBJECT

private slots:
    void timeoutsFollowTheClock_data() {
        QTest::addColumn<NetworkAddress::Kind>("kind");
        QTest::addColumn<bool>("letItConnect");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("cause");
        // Qt's event loop never runs, so the connection is never seen to be made.
        QTest::newRow("raw TCP: no connection")
            << NetworkAddress::Kind::RawTcp << false << 3000 << "no connection within 3 s";
        // Connected, but the server never answers the negotiation.
        QTest::newRow("RFC 2217: no answer")
            << NetworkAddress::Kind::Rfc2217 << true << 2000 << "no answer to the COM-PORT-OPTION";
    }
    void timeoutsFollowTheClock() {
        QFETCH(NetworkAddress::Kind, kind);
        QFETCH(bool, letItConnect);
        QFETCH(int, timeoutMs);
        QFETCH(QString, cause);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        VirtualClock clock;
        NetworkTransport transport(addressOf(server, kind), {}, clock);
        QSignalSpy failed(&transport, &NetworkTransport::failed);
        QCOMPARE(transport.open(), NetworkTransport::OpenResult::Pending);
        if (letItConnect) {
            // The client's first bytes at the server: it is connected and waiting for an answer.
            QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10'000);
            QTcpSocket* peer = server.nextPendingConnection();
            QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() > 0, 10'000);
        }
        clock.advanceMs(timeoutMs - 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(transport.isLive());
        clock.advanceMs(1);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(transport.error().kind, PortError::Kind::Unreachable);
        QVERIFY2(transport.error().detail.contains(cause), qPrintable(transport.error().detail));
        QVERIFY(!transport.isLive());
    }

    // The time a connection took is the clock's: here only virtual time passed before the
    // event loop saw it made.
    void connectTimeIsTheClocks() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        VirtualClock clock;
        NetworkTransport transport(addressOf(server, NetworkAddress::Kind::RawTcp), {}, clock);
        QSignalSpy opened(&transport, &NetworkTransport::opened);
        QCOMPARE(transport.open(), NetworkTransport::OpenResult::Pending);
        clock.advanceMs(1234);
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10'000);
        QCOMPARE(transport.connectMs(), 1234);
    }

private:
    static NetworkAddress addressOf(const QTcpServer& server, NetworkAddress::Kind kind) {
        NetworkAddress a;
        a.kind = kind;
        a.host = QStringLiteral("127.0.0.1");
        a.port = server.serverPort();
        return a;
    }
};

QTEST_GUILESS_MAIN(TestNetworkTransport)
#include "tst_networktransport.moc"
