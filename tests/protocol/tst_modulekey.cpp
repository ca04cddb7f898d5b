// SPDX-License-Identifier: MIT
// Module key text: decimal 0-65535 or 0x and one to four hex digits, nothing else.
#include "protocol/modulekey.h"

#include <QtTest>

// Table-driven check of kt26::ParseModuleKey, which turns key text into an optional 16-bit number.
// The rows of parse_data pair a text with the key expected, and Qt Test calls parse once per row.
// The expected key is an int so that -1, which lies outside 0 to 65535, can stand for a refusal.
class ModuleKeyTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key"); // -1: refused
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("65535") << "65535" << 65535;
        QTest::newRow("21930") << "21930" << 0x55AA;
        QTest::newRow("00012") << "00012" << 12;
        QTest::newRow("0x0") << "0x0" << 0;
        QTest::newRow("0x55AA") << "0x55AA" << 0x55AA;
        QTest::newRow("0xa55a") << "0xa55a" << 0xA55A;
        QTest::newRow("0xFFFF") << "0xFFFF" << 0xFFFF;
        QTest::newRow("65536") << "65536" << -1;
        // The value would fit but nine digits do not, while 00012 above passes with five: length
        // is limited as well as value.
        QTest::newRow("000065535") << "000065535" << -1;
        QTest::newRow("0x1FFFF") << "0x1FFFF" << -1;
        // Five hex digits are refused although the leading zero keeps the value at 65535.
        QTest::newRow("0x0FFFF") << "0x0FFFF" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("+1") << "+1" << -1;
        QTest::newRow("1e3") << "1e3" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("0x") << "0x" << -1;
        QTest::newRow("0x+12") << "0x+12" << -1;
        QTest::newRow("0x 12") << "0x 12" << -1;
        QTest::newRow("0x-1") << "0x-1" << -1;
        QTest::newRow("0X12") << "0X12" << -1;
        QTest::newRow("leading space") << " 12" << -1;
        QTest::newRow("trailing space") << "12 " << -1;
        QTest::newRow("12h") << "12h" << -1;
        QTest::newRow("0x12g") << "0x12g" << -1;
        QTest::newRow("full-width digits") << "１２" << -1;
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(int, key);
        const std::optional<std::uint16_t> parsed = kt26::ParseModuleKey(text.toStdString());
        // An empty optional becomes -1, which a parsed key cannot equal.
        QCOMPARE(parsed.has_value() ? int(*parsed) : -1, key);
    }
};

QTEST_GUILESS_MAIN(ModuleKeyTest)
#include "tst_modulekey.moc"
