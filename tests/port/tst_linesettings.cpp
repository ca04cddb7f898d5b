// SPDX-License-Identifier: MIT
// The line settings every road opens a port at: their text both ways, their wire time and the
// serial library's line mode of them.
#include "port/linesettings.h"

#include <QtTest>

using namespace kt26;

Q_DECLARE_METATYPE(kt26::Parity)

class TestLineSettings : public QObject {
    Q_OBJECT

private slots:
    void text_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<kt26::Parity>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("frameUs"); // eight bytes on the wire
        QTest::newRow("factory") << 9600 << Parity::None << 1 << "9600 8N1" << qint64(8334);
        QTest::newRow("even, two stop bits")
            << 19200 << Parity::Even << 2 << "19200 8E2" << qint64(5000);
        QTest::newRow("odd") << 1200 << Parity::Odd << 1 << "1200 8O1" << qint64(73334);
        QTest::newRow("fastest") << 115200 << Parity::None << 2 << "115200 8N2" << qint64(764);
    }
    void text() {
        QFETCH(int, rate);
        QFETCH(kt26::Parity, parity);
        QFETCH(int, stopBits);
        QFETCH(QString, text);
        QFETCH(qint64, frameUs);
        const LineSettings line{rate, parity, stopBits};
        QCOMPARE(LineText(line), text);
        const std::optional<LineSettings> back = LineOfText(text);
        QVERIFY(back);
        QVERIFY(*back == line);
        // Rounded up: a wait built from it is never short.
        QCOMPARE(WireUs(line, 8), frameUs);
        QVERIFY(WireUs(line, 8) * rate >= 8LL * line.bitsPerCharacter() * 1'000'000);
        const LineMode mode = ModeOf(line);
        QCOMPARE(mode.dataBits, 8);
        QCOMPARE(mode.parity, parity);
        QCOMPARE(mode.twoStopBits, stopBits == 2);
    }

    // Only what LineText writes is read back: no rate 0 to divide by, no other data bits,
    // parity letters or stop bits.
    void otherTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("rate 0") << "0 8N1";
        QTest::newRow("leading zero") << "09600 8N1";
        QTest::newRow("rate too long") << "96000000000 8N1";
        QTest::newRow("seven data bits") << "9600 7N1";
        QTest::newRow("mark parity") << "9600 8M1";
        QTest::newRow("lower case") << "9600 8n1";
        QTest::newRow("1.5 stop bits") << "9600 8N1.5";
        QTest::newRow("three stop bits") << "9600 8N3";
        QTest::newRow("trailing text") << "9600 8N1, station 1";
    }
    void otherTexts() {
        QFETCH(QString, text);
        QVERIFY(!LineOfText(text));
    }
};

QTEST_GUILESS_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
