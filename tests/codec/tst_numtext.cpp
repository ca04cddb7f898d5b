// SPDX-License-Identifier: MIT
#include "codec/numtext.h"

#include <QtTest>

// Pins down how numbers are read from typed text and written back as text, mostly through tables
// of rows. Reading scales by a power of ten and rounds a half to the even neighbour, while
// FormatFixed rounds a half away from zero, so the two must not share a rounding rule. The byte
// texts are checked directly, with values outside the range of a byte or a word included. Refused
// input comes back as an empty result, not as zero.
class TestNumText : public QObject {
    Q_OBJECT

private slots:
    void readRounded_data() {
        QTest::addColumn<QString>("text");
        // The text is multiplied by ten to this power before rounding: "12.7" with shift 1 gives
        // 127.
        QTest::addColumn<int>("shift");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("integer") << "258" << 0 << true << qint64(258);
        QTest::newRow("spaces and sign") << "  -300 " << 0 << true << qint64(-300);
        QTest::newRow("plus sign") << "+7" << 0 << true << qint64(7);
        // 12.5 and 13.5 lie halfway between integers; the even neighbours are 12 and 14, so one
        // goes down and the other up.
        QTest::newRow("half to even down") << "12.5" << 0 << true << qint64(12);
        QTest::newRow("half to even up") << "13.5" << 0 << true << qint64(14);
        QTest::newRow("negative half") << "-0.5" << 0 << true << qint64(0);
        QTest::newRow("above half") << "2.51" << 0 << true << qint64(3);
        QTest::newRow("tenths exact half") << "1.25" << 1 << true << qint64(12);
        QTest::newRow("tenths negative") << "-0.5" << 1 << true << qint64(-5);
        QTest::newRow("tenths 12.7") << "12.7" << 1 << true << qint64(127);
        // Shifted, this is 3.5 and goes to the even 4. The tie is that of the typed digits; the
        // nearest double to 0.35 lies slightly below it.
        QTest::newRow("tenths 0.35 is exactly a half") << "0.35" << 1 << true << qint64(4);
        QTest::newRow("point first") << ".25" << 1 << true << qint64(2);
        QTest::newRow("point last") << "3." << 1 << true << qint64(30);
        QTest::newRow("leading zeros") << "007" << 0 << true << qint64(7);
        // In the refused rows the value is only a filler, since readRounded compares it just when
        // ok is true.
        QTest::newRow("empty") << "" << 0 << false << qint64(0);
        QTest::newRow("blank") << "   " << 0 << false << qint64(0);
        QTest::newRow("sign only") << "-" << 0 << false << qint64(0);
        QTest::newRow("point only") << "." << 0 << false << qint64(0);
        QTest::newRow("letters") << "12a" << 0 << false << qint64(0);
        QTest::newRow("comma") << "1,5" << 0 << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << 0 << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << 0 << false << qint64(0);
        QTest::newRow("inner space") << "1 2" << 0 << false << qint64(0);
        // Unicode counts these as digits, yet only the ASCII ones are accepted.
        QTest::newRow("full-width digits") << QString::fromUtf8("１２") << 0 << false << qint64(0);
        // This would fit a qint64 easily, so the refusal comes from a tighter limit of the reader.
        QTest::newRow("huge") << "1000000000000000" << 0 << false << qint64(0);
    }

    void readRounded() {
        QFETCH(QString, text);
        QFETCH(int, shift);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto read = kt26::ReadRounded(text.toStdString(), shift);
        // Comparing has_value first makes the dereference below valid, since a mismatch ends the
        // test here.
        QCOMPARE(read.has_value(), ok);
        if (ok) {
            QCOMPARE(qint64(*read), value);
        }
    }

    void byteTexts() {
        QCOMPARE(kt26::HexByte(1), std::string("01"));
        // 300 is 0x12C and only the low byte is kept.
        QCOMPARE(kt26::HexByte(300), std::string("2C"));
        QCOMPARE(kt26::HexByte(-1), std::string("FF"));
        QCOMPARE(kt26::Split16(258), std::string("01 02"));
        QCOMPARE(kt26::Split16(10), std::string("00 0A"));
        // Split16 is not two's complement for negatives. The results match a high byte from
        // division by 256 truncated toward zero: -1 / 256 is 0, hence 00, with FF as the low byte.
        QCOMPARE(kt26::Split16(-1), std::string("00 FF"));
        // -300 / 256 truncates to -1, hence FF, and the low byte is D4; two's complement would be
        // FE D4, which is what separates this from Signed16.
        QCOMPARE(kt26::Split16(-300), std::string("FF D4"));
        QCOMPARE(kt26::Split16(-255), std::string("00 01"));
        QCOMPARE(kt26::Split16(65536), std::string("00 00"));
        QCOMPARE(kt26::Signed16(-5), std::string("FF FB"));
        QCOMPARE(kt26::Signed16(127), std::string("00 7F"));
        QCOMPARE(kt26::Signed16(-32768), std::string("80 00"));
    }

    void formatSingle_data() {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        // The quotient is a float close to 25.3, and the text must be the short decimal, without
        // digits from the binary error.
        QTest::newRow("25.3") << 253.0F / 10.0F << "25.3";
        QTest::newRow("-0.5") << -5.0F / 10.0F << "-0.5";
        QTest::newRow("25") << 250.0F / 10.0F << "25";
        QTest::newRow("zero") << 0.0F << "0";
        QTest::newRow("65535") << 65535.0F << "65535";
        QTest::newRow("-3276.8") << -32768.0F / 10.0F << "-3276.8";
        // Six significant digits, the printf default, would lose the last one here.
        QTest::newRow("seven digits") << 1234567.0F << "1234567";
        QTest::newRow("small") << 0.0001F << "0.0001";
        QTest::newRow("large, no exponent") << 3.0e8F << "300000000";
    }

    void formatSingle() {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(kt26::FormatSingle(value)), text);
    }

    void formatFixed_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        // 0.0625 is exact in binary, so this is a true tie: 62.5 thousandths become 63, where half
        // to even would give 62.
        QTest::newRow("0.0625 half away") << 0.0625 << 3 << "0.063";
        QTest::newRow("-0.0625 half away") << -0.0625 << 3 << "-0.063";
        QTest::newRow("24.68") << 24.68 << 2 << "24.68";
        // 9999.6 thousandths round to 10000, so the carry must lengthen the integer part.
        QTest::newRow("carry") << 9.9996 << 3 << "10.000";
        QTest::newRow("20.0006") << 20.000610360875 << 3 << "20.001";
        QTest::newRow("zero") << 0.0 << 3 << "0.000";
        // The minus sign has to follow the rounded result, not the input, or this would read
        // -0.000.
        QTest::newRow("tiny negative rounds to zero") << -0.0001 << 3 << "0.000";
        QTest::newRow("-5") << -5.0 << 3 << "-5.000";
        QTest::newRow("four decimals") << 0.5 << 4 << "0.5000";
        // The double nearest to 1.0005 is slightly less than it, so rounding the exact binary
        // value would give 1.000.
        QTest::newRow("decimal half in binary below") << 1.0005 << 3 << "1.001";
        // In thousandths this is 4294967295, too large for a signed 32-bit integer.
        QTest::newRow("large") << 4294967.295 << 3 << "4294967.295";
        QTest::newRow("no decimals") << 2.5 << 0 << "3";
        // A negative count acts as 0: no point is printed, and -2.5 goes away from zero to -3.
        QTest::newRow("negative decimals as none") << -2.5 << -4 << "-3";
    }

    void formatFixed() {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(kt26::FormatFixed(value, decimals)), text);
    }
};

// Supplies main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestNumText)
#include "tst_numtext.moc"
