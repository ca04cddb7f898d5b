// SPDX-License-Identifier: MIT
// RTU frames and MBAP: requests as mbpoll -m tcp puts them on a socket for the same request,
// responses against the RTU replies kt26sim's libmodbus builds.
#include "codec/frame.h"
#include "codec/mbap.h"

#include <QtTest>

using namespace kt26;

namespace {

// The parse result is dereferenced unchecked, so each literal passed in must be valid hex text.
ByteFrame hex(const char* text) {
    return *GetByteArrForHexString(text);
}

QString text(const ByteFrame& b) {
    return QString::fromStdString(GetHEXString(b));
}

} // namespace

// Checks both directions between RTU frames and MBAP, then how the stream cuts and rejects raw
// bytes. Qt Test runs each slot that has a _data partner once per row of that partner, and QFETCH
// finds a column by name, so a variable there must match its addColumn name and type.
class TestMbap : public QObject {
    Q_OBJECT

private slots:
    void requestFromRtu_data() {
        QTest::addColumn<QString>("rtu");
        QTest::addColumn<QString>("mbap");
        // Transaction 1, as mbpoll's first request.
        const char* rows[][2] = {
            {"01 03 00 0A 00 01 A4 08", "00 01 00 00 00 06 01 03 00 0A 00 01"},
            {"F7 03 00 21 00 01 C0 96", "00 01 00 00 00 06 F7 03 00 21 00 01"},
            {"01 04 00 00 00 01 31 CA", "00 01 00 00 00 06 01 04 00 00 00 01"},
            {"09 06 01 09 A5 5A A2 17", "00 01 00 00 00 06 09 06 01 09 A5 5A"},
            {"01 06 00 04 FF FB C8 78", "00 01 00 00 00 06 01 06 00 04 FF FB"},
        };
        for (const auto& row : rows) {
            // The RTU text doubles as the row name, so a failure shows the frame itself.
            QTest::newRow(row[0]) << row[0] << row[1];
        }
    }

    void requestFromRtu() {
        QFETCH(QString, rtu);
        QFETCH(QString, mbap);
        // With no unit argument the frame's own address must survive, as F7 does in the second
        // row.
        const auto built = mbap::RequestFromRtu(hex(qPrintable(rtu)), 1);
        QVERIFY(built);
        QCOMPARE(text(*built), mbap);
    }

    void transactionAndUnitGoInTheHeader() {
        // The CRC still covers address 01, the one in the frame; unit 7 replaces it only in the
        // output. The transaction goes out high byte first.
        const auto built = mbap::RequestFromRtu(hex("01 03 00 0A 00 01 A4 08"), 0xBEEF, 7);
        QVERIFY(built);
        QCOMPARE(text(*built), QStringLiteral("BE EF 00 00 00 06 07 03 00 0A 00 01"));
    }

    void framesTheModuleWouldIgnoreAreNotSent_data() {
        QTest::addColumn<QString>("rtu");
        QTest::newRow("01 03 00 0A 00 01 A4 09") << "01 03 00 0A 00 01 A4 09"; // CRC off by one
        // RTU carries the CRC low byte first, so the right two bytes in the wrong order must fail
        // as well.
        QTest::newRow("01 03 00 0A 00 01 08 A4") << "01 03 00 0A 00 01 08 A4"; // CRC swapped
        QTest::newRow("01 83 C1") << "01 83 C1";                               // too short
    }

    void framesTheModuleWouldIgnoreAreNotSent() {
        QFETCH(QString, rtu);
        QVERIFY(!mbap::RequestFromRtu(hex(qPrintable(rtu)), 1));
    }

    void responseToRtu_data() {
        QTest::addColumn<QString>("mbap");
        QTest::addColumn<QString>("rtu");
        // The RTU frames as libmodbus builds them for kt26sim.
        QTest::newRow("01 03 02 00 FD 79 C5") << "00 01 00 00 00 05 01 03 02 00 FD"
                                              << "01 03 02 00 FD 79 C5";
        QTest::newRow("01 06 00 01 01 02 58 5B") << "00 02 00 00 00 06 01 06 00 01 01 02"
                                                 << "01 06 00 01 01 02 58 5B";
        // Transaction 12 34 leaves no trace in the RTU frame, which has no field for it.
        QTest::newRow("09 06 01 09 A5 5A A2 17") << "12 34 00 00 00 06 09 06 01 09 A5 5A"
                                                 << "09 06 01 09 A5 5A A2 17";
    }

    void responseToRtu() {
        QFETCH(QString, mbap);
        QFETCH(QString, rtu);
        mbap::Stream stream;
        std::vector<mbap::Adu> adus;
        stream.feed(hex(qPrintable(mbap)), adus);
        // QCOMPARE leaves the test on a mismatch, so adus[0] below is read only when it exists.
        QCOMPARE(adus.size(), std::size_t{1});
        const ByteFrame frame = mbap::RtuFromResponse(adus[0], adus[0].unit);
        QCOMPARE(text(frame), rtu);
        QVERIFY(CheckCRC(frame));
    }

    // Two responses and the head of a third, cut at every place.
    void streamSplitAnywhere() {
        // The responses take 11 and 9 bytes. The last 6 bytes announce a length of 5 but bring
        // none of it, so they must yield neither an Adu nor an error.
        const ByteFrame whole = hex("00 01 00 00 00 05 01 03 02 00 FD 00 02 00 00 00 03 01 83 02 "
                                    "00 03 00 00 00 05");
        // Both ends are included, so an empty feed before or after the whole stream is tried too.
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            mbap::Stream stream;
            std::vector<mbap::Adu> adus;
            stream.feed(std::span(whole).first(cut), adus);
            // Each feed appends to adus: with a cut at 11 the first feed gives one response and
            // this one adds the second.
            stream.feed(std::span(whole).subspan(cut), adus);
            QCOMPARE(adus.size(), std::size_t{2});
            QCOMPARE(adus[0].transaction, std::uint16_t{1});
            QCOMPARE(text(adus[0].pdu), QStringLiteral("03 02 00 FD"));
            QCOMPARE(adus[1].transaction, std::uint16_t{2});
            QCOMPARE(text(adus[1].pdu), QStringLiteral("83 02"));
            QCOMPARE(stream.error(), mbap::Stream::Error::None);
        }
    }

    void notModbus_data() {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<int>("error");
        // A telnet greeting, an HTTP answer and headers whose length cannot be.
        QTest::newRow("FF FB 01 FF FB 03 FF FD")
            << "FF FB 01 FF FB 03 FF FD" << int(mbap::Stream::Error::NotModbus);
        QTest::newRow("48 54 54 50 2F 31 2E")
            << "48 54 54 50 2F 31 2E" << int(mbap::Stream::Error::NotModbus);
        // Length 1 covers the unit alone and leaves no room for a function code.
        QTest::newRow("00 01 00 00 00 01 01")
            << "00 01 00 00 00 01 01" << int(mbap::Stream::Error::BadLength);
        // Length 01 00 is 256, above the 254 that a unit and the largest Modbus PDU of 253 bytes
        // can fill.
        QTest::newRow("00 01 00 00 01 00 01")
            << "00 01 00 00 01 00 01" << int(mbap::Stream::Error::BadLength);
    }

    void notModbus() {
        QFETCH(QString, bytes);
        QFETCH(int, error);
        mbap::Stream stream;
        std::vector<mbap::Adu> adus;
        stream.feed(hex(qPrintable(bytes)), adus);
        QCOMPARE(int(stream.error()), error);
        // The error is final for this stream: even a well-formed response fed afterwards must give
        // no Adu.
        stream.feed(hex("00 01 00 00 00 05 01 03 02 00 FD"), adus);
        QVERIFY(adus.empty());
    }
};

QTEST_GUILESS_MAIN(TestMbap)
#include "tst_mbap.moc"
