// SPDX-License-Identifier: MIT
#include "port/networkaddress.h"

#include <QtTest>

using namespace kt26;

class TestNetworkAddress : public QObject {
    Q_OBJECT

private slots:
    void good_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("unit"); // -1: none
        QTest::addColumn<QString>("written");
        const int raw = int(NetworkAddress::Kind::RawTcp);
        const int rfc = int(NetworkAddress::Kind::Rfc2217);
        const int mb = int(NetworkAddress::Kind::ModbusTcp);
        QTest::newRow("tcp://127.0.0.1:4001")
            << "tcp://127.0.0.1:4001" << raw << "127.0.0.1" << 4001 << -1 << "tcp://127.0.0.1:4001";
        QTest::newRow("rfc2217://ser2net.plant:2217")
            << "rfc2217://ser2net.plant:2217" << rfc << "ser2net.plant" << 2217 << -1
            << "rfc2217://ser2net.plant:2217";
        QTest::newRow("modbus-tcp://gw:502")
            << "modbus-tcp://gw:502" << mb << "gw" << 502 << -1 << "modbus-tcp://gw:502";
        QTest::newRow("modbus-tcp://10.0.0.5:502?unit=0")
            << "modbus-tcp://10.0.0.5:502?unit=0" << mb << "10.0.0.5" << 502 << 0
            << "modbus-tcp://10.0.0.5:502?unit=0";
        QTest::newRow("modbus-tcp://10.0.0.5:502?unit=255")
            << "modbus-tcp://10.0.0.5:502?unit=255" << mb << "10.0.0.5" << 502 << 255
            << "modbus-tcp://10.0.0.5:502?unit=255";
        QTest::newRow("tcp://[::1]:65535")
            << "tcp://[::1]:65535" << raw << "::1" << 65535 << -1 << "tcp://[::1]:65535";
        QTest::newRow("  TCP://Host-1:1 \\n") << "  TCP://Host-1:1 \n"
                                              << raw << "Host-1" << 1 << -1 << "tcp://Host-1:1";
    }

    void good() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, unit);
        QFETCH(QString, written);
        const auto parsed = ParseNetworkAddress(text);
        if (const auto* e = std::get_if<AddressError>(&parsed)) {
            QFAIL(qPrintable(e->message));
        }
        const auto& a = std::get<NetworkAddress>(parsed);
        QCOMPARE(int(a.kind), kind);
        QCOMPARE(a.host, host);
        QCOMPARE(int(a.port), port);
        QCOMPARE(a.unit ? int(*a.unit) : -1, unit);
        QCOMPARE(a.text(), written);
        QVERIFY(LooksLikeNetworkAddress(text));
    }

    void bad_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cause"); // a piece of the message
        using K = AddressError::Kind;
        QTest::newRow("127.0.0.1:502")
            << "127.0.0.1:502" << int(K::NotAnAddress) << "not a network address";
        QTest::newRow("://h:1") << "://h:1" << int(K::NotAnAddress) << "not a network address";
        QTest::newRow("udp://h:1")
            << "udp://h:1" << int(K::UnknownScheme) << "unknown scheme \"udp\"";
        QTest::newRow("telnet://h:23")
            << "telnet://h:23" << int(K::UnknownScheme) << "unknown scheme";
        QTest::newRow("tcp://:4001") << "tcp://:4001" << int(K::MissingHost) << "no host";
        QTest::newRow("tcp://") << "tcp://" << int(K::MissingHost) << "no host";
        QTest::newRow("tcp://host") << "tcp://host" << int(K::MissingPort) << "no port";
        QTest::newRow("tcp://host:") << "tcp://host:" << int(K::MissingPort) << "no port";
        QTest::newRow("tcp://[::1]") << "tcp://[::1]" << int(K::MissingPort) << "no port";
        QTest::newRow("tcp://host:0") << "tcp://host:0" << int(K::BadPort) << "port \"0\"";
        QTest::newRow("tcp://host:65536")
            << "tcp://host:65536" << int(K::BadPort) << "port \"65536\"";
        QTest::newRow("tcp://host:-1") << "tcp://host:-1" << int(K::BadPort) << "port \"-1\"";
        QTest::newRow("tcp://host:+1") << "tcp://host:+1" << int(K::BadPort) << "port \"+1\"";
        QTest::newRow("tcp://host:4001x")
            << "tcp://host:4001x" << int(K::BadPort) << "port \"4001x\"";
        QTest::newRow("tcp://::1:4001") << "tcp://::1:4001" << int(K::BadHost) << "in brackets";
        QTest::newRow("tcp://a b:1") << "tcp://a b:1" << int(K::BadHost) << "\"a b\" is not a host";
        QTest::newRow("tcp://$(reboot):1")
            << "tcp://$(reboot):1" << int(K::BadHost) << "not a host";
        QTest::newRow("tcp://h;ls:1") << "tcp://h;ls:1" << int(K::BadHost) << "not a host";
        QTest::newRow("tcp://-h:1") << "tcp://-h:1" << int(K::BadHost) << "not a host";
        QTest::newRow("tcp://[zz]:1") << "tcp://[zz]:1" << int(K::BadHost) << "not a host";
        QTest::newRow("tcp://user:pw@h:1")
            << "tcp://user:pw@h:1" << int(K::Credentials) << "passwords";
        QTest::newRow("tcp://h:1/path")
            << "tcp://h:1/path" << int(K::TrailingText) << "nothing may follow";
        QTest::newRow("tcp://h:1?unit=1")
            << "tcp://h:1?unit=1" << int(K::BadParameter) << "tcp:// takes no parameters";
        QTest::newRow("rfc2217://h:1?unit=1")
            << "rfc2217://h:1?unit=1" << int(K::BadParameter) << "rfc2217:// takes no";
        QTest::newRow("modbus-tcp://h:1?")
            << "modbus-tcp://h:1?" << int(K::BadParameter) << "empty parameters";
        QTest::newRow("modbus-tcp://h:1?slave=1")
            << "modbus-tcp://h:1?slave=1" << int(K::BadParameter) << "unknown parameter \"slave\"";
        QTest::newRow("modbus-tcp://h:1?unit=1&unit=2")
            << "modbus-tcp://h:1?unit=1&unit=2" << int(K::BadParameter) << "twice";
        QTest::newRow("modbus-tcp://h:1?unit=256")
            << "modbus-tcp://h:1?unit=256" << int(K::UnitOutOfRange) << "unit \"256\"";
        QTest::newRow("modbus-tcp://h:1?unit=-1")
            << "modbus-tcp://h:1?unit=-1" << int(K::UnitOutOfRange) << "unit \"-1\"";
        QTest::newRow("modbus-tcp://h:1?unit=")
            << "modbus-tcp://h:1?unit=" << int(K::UnitOutOfRange) << "unit \"\"";
        QTest::newRow("modbus-tcp://h:1?unit=0x10")
            << "modbus-tcp://h:1?unit=0x10" << int(K::UnitOutOfRange) << "unit \"0x10\"";
    }

    void bad() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, cause);
        const auto parsed = ParseNetworkAddress(text);
        QVERIFY(std::holds_alternative<AddressError>(parsed));
        const auto& e = std::get<AddressError>(parsed);
        QCOMPARE(int(e.kind), kind);
        QVERIFY2(e.message.startsWith(text.trimmed() + QStringLiteral(": ")),
                 qPrintable(e.message));
        QVERIFY2(e.message.contains(cause), qPrintable(e.message));
    }

    void devicesAreNotAddresses() {
        QVERIFY(!LooksLikeNetworkAddress(QStringLiteral("/dev/ttyUSB0")));
        QVERIFY(!LooksLikeNetworkAddress(QStringLiteral("COM3")));
    }
};

QTEST_GUILESS_MAIN(TestNetworkAddress)
#include "tst_networkaddress.moc"
