// SPDX-License-Identifier: MIT
// The one maker of transports: the window's device and label, as every road hands them, give
// a serial or a network transport named as before, and a name that leads to no port gives one
// that fails to open with the reason.
#include "client/maketransport.h"
#include "client/networktransport.h"
#include "client/serialtransport.h"
#include "testing/virtualclock.h"

#include <QtTest>

using namespace kt26;
using namespace kt26::client;

// Runs each table row through ChoiceOfDevice and then MakeTransport, and checks the object that
// comes out. Qt Test pairs make_data() with make() by name and calls make() once per row, with a
// fresh clock and transport each time. Non-null result, name and framing are checked for every
// row, then the kind column picks the remaining checks. Only the "none" row calls open(), so no
// row needs a real device or host.
class TestMakeTransport : public QObject {
    Q_OBJECT

private slots:
    void make_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("kind"); // serial, network, none
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("mbap");
        QTest::newRow("serial by its number") << "/dev/pts/9"
                                              << "COM3"
                                              << "serial"
                                              << "COM3" << false;
        QTest::newRow("serial by its path") << "/dev/pts/9"
                                            << "/dev/pts/9"
                                            << "serial"
                                            << "/dev/pts/9" << false;
        // Where label and device differ, the expected network name carries both, with the address
        // in brackets. The gateway row passes the same text twice and expects it once.
        QTest::newRow("raw TCP behind a number") << "tcp://10.0.0.7:4001"
                                                 << "COM20"
                                                 << "network"
                                                 << "COM20 (tcp://10.0.0.7:4001)" << false;
        QTest::newRow("gateway by its address") << "modbus-tcp://gw:502"
                                                << "modbus-tcp://gw:502"
                                                << "network"
                                                << "modbus-tcp://gw:502" << true;
        QTest::newRow("bad address") << "tcp://gw"
                                     << "COM21"
                                     << "none"
                                     << "COM21" << false;
    }

    void make() {
        QFETCH(QString, device);
        QFETCH(QString, label);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, mbap);
        // Parity adds a bit: 1 start, 8 data, 1 parity and 1 stop make 11 bits a character. At
        // 19200 baud that is 572.9 µs, which the integer division below cuts to 572.
        const LineSettings line{19200, Parity::Even, 1};
        const PortChoice choice = ChoiceOfDevice(device, label);
        testing::VirtualClock clock;
        std::unique_ptr<Transport> t = MakeTransport(choice, line, clock);
        QVERIFY(t);
        QCOMPARE(t->name(), name);
        QCOMPARE(t->framing() == Transport::Framing::Mbap, mbap);
        if (kind == QLatin1String("serial")) {
            // The cast gives null for another transport type, so the next check must pass before
            // settings() is called.
            const auto* serial = dynamic_cast<SerialTransport*>(t.get());
            QVERIFY(serial);
            QVERIFY(serial->settings() == line);
            QCOMPARE(t->characterTimeUs(), std::int64_t{11 * 1'000'000 / 19200});
        } else if (kind == QLatin1String("network")) {
            QVERIFY(dynamic_cast<NetworkTransport*>(t.get()));
        } else {
            // A bad address still yields a transport. The reason found while choosing must come
            // back unchanged from open(), and must quote the address although the port is named
            // COM21.
            QVERIFY(!choice.error.isEmpty());
            QCOMPARE(t->open(), Transport::OpenResult::Failed);
            QVERIFY(!t->isOpen());
            QCOMPARE(t->error().kind, PortError::Kind::NoSuchDevice);
            QCOMPARE(t->error().detail, choice.error);
            QVERIFY(t->error().detail.contains(QLatin1String("tcp://gw")));
        }
    }
};

QTEST_GUILESS_MAIN(TestMakeTransport)
#include "tst_maketransport.moc"
