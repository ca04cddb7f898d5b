// SPDX-License-Identifier: MIT
#include "codec/frame.h"

#include <QtTest>

using kt26::ByteFrame;

namespace {

// Taking ints lets the tests write plain literals without casts. Only the low eight bits are kept,
// so values must stay within 0 to 255.
ByteFrame bytes(std::initializer_list<int> values) {
    ByteFrame b;
    for (const int v : values) {
        b.push_back(static_cast<std::uint8_t>(v));
    }
    return b;
}

} // namespace

// The tests tie the frame helpers to each other as well as to fixed bytes: a built frame is
// printed as hex and put through the CRC check, and parsed text is printed back. A fault in the
// hex printing would therefore show up in several tests at once.
class TestFrame : public QObject {
    Q_OBJECT

private slots:
    void buildFrame_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("frame");
        // Frames as an independent Modbus master (mbpoll over a pseudo-terminal) put them on
        // the wire, and the three worked examples the module's documentation gives.
        const char* rows[][2] = {
            {"01 03 00 0A 00 01", "01 03 00 0A 00 01 A4 08"},
            {"00 03 00 00 00 05", "00 03 00 00 00 05 84 18"},
            {"01 04 00 00 00 01", "01 04 00 00 00 01 31 CA"},
            {"01 03 00 3C 00 01", "01 03 00 3C 00 01 44 06"},
            {"01 03 00 50 00 01", "01 03 00 50 00 01 84 1B"},
            {"01 03 03 34 00 02", "01 03 03 34 00 02 85 81"},
            {"02 03 01 91 00 01", "02 03 01 91 00 01 D4 28"},
            {"F7 03 00 21 00 01", "F7 03 00 21 00 01 C0 96"},
            {"01 06 00 01 01 02", "01 06 00 01 01 02 58 5B"},
            {"01 06 00 04 FF FB", "01 06 00 04 FF FB C8 78"},
            {"01 06 00 25 55 AA", "01 06 00 25 55 AA 27 2E"},
            {"09 06 01 09 A5 5A", "09 06 01 09 A5 5A A2 17"},
        };
        for (const auto& row : rows) {
            // The full frame serves as the row's name, so a failure shows which frame it was.
            QTest::newRow(row[1]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
        }
    }

    void buildFrame() {
        QFETCH(QString, request);
        QFETCH(QString, frame);
        const auto built = kt26::BuildFrame(request.toStdString());
        // A failed check leaves the function here, so the dereferences below only see a built
        // frame.
        QVERIFY(built.has_value());
        QCOMPARE(QString::fromStdString(kt26::GetHEXString(*built)), frame);
        QVERIFY(kt26::CheckCRC(*built, built->size()));
    }

    // Eight positions with three flips each give 24 damaged frames, the two CRC bytes among them.
    // A 16-bit CRC catches every change confined to one byte, so none may pass.
    void checkCrcRejectsEveryChangedByte() {
        const ByteFrame good = bytes({0x01, 0x03, 0x00, 0x0A, 0x00, 0x01, 0xA4, 0x08});
        QVERIFY(kt26::CheckCRC(good, 8));
        for (std::size_t i = 0; i < good.size(); ++i) {
            for (const std::uint8_t flip :
                 {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
                // A fresh copy for each flip, so that exactly one byte is wrong at a time.
                ByteFrame bad = good;
                bad[i] ^= flip;
                QVERIFY2(!kt26::CheckCRC(bad, 8), qPrintable(QString("byte %1").arg(i)));
            }
        }
    }

    void checkCrcShortOrOversizedCounts() {
        // Two bytes can never hold data plus a CRC, whatever they are.
        QVERIFY(!kt26::CheckCRC(bytes({0xFF, 0xFF}), 2));
        // The Modbus CRC starts from FFFF, so over no data it is FF FF. The pair above would
        // therefore match if the length were not refused first; this pair shows that other values
        // are refused too.
        QVERIFY(!kt26::CheckCRC(bytes({0x00, 0x00}), 2));
        QVERIFY(!kt26::CheckCRC(ByteFrame{}, 0));
        // A count past the end is refused rather than read out of bounds.
        QVERIFY(!kt26::CheckCRC(bytes({0x01, 0x03, 0x00, 0x0A, 0x00, 0x01, 0xA4, 0x08}), 9));
        // The count limits the check: the first seven bytes of a good frame plus one are not.
        const ByteFrame twoFrames =
            bytes({0x01, 0x03, 0x00, 0x0A, 0x00, 0x01, 0xA4, 0x08, 0x01, 0x03});
        QVERIFY(kt26::CheckCRC(twoFrames, 8));
        // With a count of 10 the last two bytes, 01 03, are taken as the CRC. A good frame run
        // through the CRC together with its own CRC bytes leaves 0, so they cannot match.
        QVERIFY(!kt26::CheckCRC(twoFrames, 10));
    }

    void getCrcOverPrefix() {
        std::uint8_t lo = 0;
        std::uint8_t hi = 0;
        // The two 99 bytes lie past the count of 6 and must not affect the result. It is the same
        // CRC as in the first row of the frame table, A4 08, with the low byte first on the wire.
        kt26::GetCRC(bytes({0x01, 0x03, 0x00, 0x0A, 0x00, 0x01, 0x99, 0x99}), 6, lo, hi);
        QCOMPARE(lo, std::uint8_t{0xA4});
        QCOMPARE(hi, std::uint8_t{0x08});
    }

    void hexString() {
        QCOMPARE(kt26::GetHEXString(bytes({10, 255, 0})), std::string("0A FF 00"));
        QCOMPARE(kt26::GetHEXString(ByteFrame{}), std::string());
        QCOMPARE(kt26::GetHEXString(bytes({7})), std::string("07"));
    }

    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("outer spaces, one digit, lower case") << " 1 a " << true << "01 0A";
        QTest::newRow("full frame") << "01 03 00 0A 00 01" << true << "01 03 00 0A 00 01";
        QTest::newRow("mixed case") << "fF Ab" << true << "FF AB";
        // Empty text is a refusal, not a frame of no bytes, so callers must test the result before
        // using it.
        QTest::newRow("empty text") << "" << false << "";
        QTest::newRow("only spaces") << "   " << false << "";
        // Only outer spaces are forgiven; inner ones are separators, and two in a row leave an
        // empty piece between them.
        QTest::newRow("double space makes an empty piece") << "01  03" << false << "";
        QTest::newRow("three digits") << "100" << false << "";
        QTest::newRow("not hex") << "0G" << false << "";
        // Common number parsers in base 16 accept a sign or a 0x prefix, so this row and the next
        // make sure that a piece holds hex digits only.
        QTest::newRow("sign") << "-1" << false << "";
        QTest::newRow("prefix") << "0x1" << false << "";
    }

    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, bytes);
        const auto parsed = kt26::GetByteArrForHexString(text.toStdString(), " ");
        QCOMPARE(parsed.has_value(), ok);
        if (ok) {
            QCOMPARE(QString::fromStdString(kt26::GetHEXString(*parsed)), bytes);
        }
        // Building a frame accepts exactly the text the parser accepts, so bad text never yields a
        // frame with a valid CRC around part of it.
        QCOMPARE(kt26::BuildFrame(text.toStdString()).has_value(), ok);
    }
};

QTEST_GUILESS_MAIN(TestFrame)
#include "tst_frame.moc"
