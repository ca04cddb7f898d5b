// SPDX-License-Identifier: MIT
// Raw AD readings and their scaling into MAV, by reply kind and sensor type. Expected texts
// are worked by hand from the scaling formulas, e.g. 0~1V in protocol 1 at raw 34815:
// (34815 - 32767) / 32768 = 0.0625, shown with three decimals, halves away: 0.063V.

#include "protocol/protocol.h"
#include "testing/memorypanel.h"
#include "tests/protocol/panelfixture.h"

#include <QtTest>

using namespace kt26;
using kt26::test::apply;
using kt26::test::diff;
using kt26::test::withCrc;

namespace {

// sensor_type list entries.
constexpr int kNone = -1;
// Positions in the panel's sensor_type list, so they have to follow its order. Entries 3 to 8 have
// no name here, as no row uses them.
constexpr int kPt100 = 0;
constexpr int kTypeK = 2;
constexpr int kTypeN = 9;
// From here on the entries are voltage and current ranges that are scaled into MAV. Ranges
// starting above zero (1~5V, 2~10V, 4~20mA) follow rules of their own: protocol 1 does not centre
// them, and CH1 gives them open and short circuit texts.
constexpr int k15mV = 10;
constexpr int k100mV = 11;
constexpr int k1V = 12;
constexpr int k2V = 13;
constexpr int k5V = 14;
constexpr int k1to5V = 15;
constexpr int k10V = 16;
constexpr int k2to10V = 17;
constexpr int k20mA = 18;
constexpr int k4to20mA = 19;

// These are turned straight into ReplyKind by reading(), so they must equal the enum's values. Row
// names begin with the same number, with "37w" for the 32-bit form of CH1.
constexpr int kCh1 = 37;
constexpr int kProtocol1 = 60;
constexpr int kProtocol2 = 61;

} // namespace

// Two routes into the decoder are tested. reading() sets the pending reply kind by hand and feeds
// one reply per row, comparing the whole panel afterwards; adHighReadWhenDecoded() goes through
// RunCommand, so that the request and the reply can see different AD_High settings.
class TestAnalog : public QObject {
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void adHighReadWhenDecoded();
};

// Each row gives the reply kind, the sensor entry, the AD_High setting, the data bytes in hex
// without header or CRC, and the two texts expected on the panel. A mav of "---" means untouched,
// since reading() puts that text there first. The data must be two bytes when wide is false and
// four when it is true, because reading() writes the byte count from that flag.
void TestAnalog::reading_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("sensor");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("mav");

    // Protocol 1: 0-based ranges centred on 32767.
    QTest::newRow("60 0~5V 32767") << kProtocol1 << k5V << false << "7F FF"
                                   << "32767"
                                   << "0.000V";
    QTest::newRow("60 0~5V 65535") << kProtocol1 << k5V << false << "FF FF"
                                   << "65535"
                                   << "5.000V";
    // -32767 / 32768 x 5 = -4.99985, which rounds to -5.000: the low end falls one step short of
    // the full negative scale.
    QTest::newRow("60 0~5V 0") << kProtocol1 << k5V << false << "00 00"
                               << "0"
                               << "-5.000V";
    // (34815 - 32767) / 32768 x 5 = 0.3125 exactly, a true half at the third decimal. Rounding
    // halves to even would give 0.312.
    QTest::newRow("60 0~5V 0.3125 half up") << kProtocol1 << k5V << false << "87 FF"
                                            << "34815"
                                            << "0.313V";
    // The mirror image of the row above: -2048 / 32768 x 5 = -0.3125. Rounding halves towards plus
    // infinity would give -0.312, so the sign has to be respected.
    QTest::newRow("60 0~5V -0.3125 half away") << kProtocol1 << k5V << false << "77 FF"
                                               << "30719"
                                               << "-0.313V";
    QTest::newRow("60 0~1V 0.0625") << kProtocol1 << k1V << false << "87 FF"
                                    << "34815"
                                    << "0.063V";
    QTest::newRow("60 0~15MV 65535") << kProtocol1 << k15mV << false << "FF FF"
                                     << "65535"
                                     << "15.000mV";
    QTest::newRow("60 0~15MV 0") << kProtocol1 << k15mV << false << "00 00"
                                 << "0"
                                 << "-15.000mV";
    // Half way up the positive side: 16384 / 32768 x 100 = 50.
    QTest::newRow("60 0~+100mV 49151") << kProtocol1 << k100mV << false << "BF FF"
                                       << "49151"
                                       << "50.000mV";
    QTest::newRow("60 0~2V 40959") << kProtocol1 << k2V << false << "9F FF"
                                   << "40959"
                                   << "0.500V";
    QTest::newRow("60 0~10V 0") << kProtocol1 << k10V << false << "00 00"
                                << "0"
                                << "-10.000V";
    // No centring for a range that starts above zero: raw 0 is its low end and 65535 its high end,
    // so negative values do not occur.
    QTest::newRow("60 1~5V 0") << kProtocol1 << k1to5V << false << "00 00"
                               << "0"
                               << "1.000V";
    QTest::newRow("60 1~5V 65535") << kProtocol1 << k1to5V << false << "FF FF"
                                   << "65535"
                                   << "5.000V";
    // 65520 is the raw value that CH1 shows as an open circuit. Here it is an ordinary reading:
    // 65520 / 65535 x 4 + 1 = 4.9991.
    QTest::newRow("60 1~5V 65520 no open circuit") << kProtocol1 << k1to5V << false << "FF F0"
                                                   << "65520"
                                                   << "4.999V";
    // Near the middle of the raw range, so half of the 8V span is added to the 2V start.
    QTest::newRow("60 2~10V 32768") << kProtocol1 << k2to10V << false << "80 00"
                                    << "32768"
                                    << "6.000V";
    QTest::newRow("60 4~20mA 65535") << kProtocol1 << k4to20mA << false << "FF FF"
                                     << "65535"
                                     << "20.000mA";
    QTest::newRow("60 4~20mA 65520 no open circuit") << kProtocol1 << k4to20mA << false << "FF F0"
                                                     << "65520"
                                                     << "19.996mA";
    // 0~20mA: 20.0006 is shown as 20.001, read back and clamped.
    QTest::newRow("60 0~20mA 65535 clamped") << kProtocol1 << k20mA << false << "FF FF"
                                             << "65535"
                                             << "20.000mA";
    // Unlike the voltage ranges, this one divides by 32767: (65534 - 32767) / 32767 x 20 = 20. So
    // full scale is reached one step before the largest raw value, and that last step is what
    // needs the clamp.
    QTest::newRow("60 0~20mA 65534 exactly 20") << kProtocol1 << k20mA << false << "FF FE"
                                                << "65534"
                                                << "20.000mA";
    // 32733 / 32767 x 20 = 19.9793, just below the limit, so the clamp must leave it as it is.
    QTest::newRow("60 0~20mA 65500") << kProtocol1 << k20mA << false << "FF DC"
                                     << "65500"
                                     << "19.979mA";
    // The clamp works at the top end alone: -32767 / 32767 x 20 = -20 is shown and not raised to
    // zero.
    QTest::newRow("60 0~20mA 0 is -20 kept") << kProtocol1 << k20mA << false << "00 00"
                                             << "0"
                                             << "-20.000mA";
    QTest::newRow("60 K leaves MAV") << kProtocol1 << kTypeK << false << "30 39"
                                     << "12345"
                                     << "---";
    QTest::newRow("60 PT100 leaves MAV") << kProtocol1 << kPt100 << false << "30 39"
                                         << "12345"
                                         << "---";
    // With no list entry chosen there is no range to scale by, but the raw reading is still shown.
    QTest::newRow("60 no selection leaves MAV") << kProtocol1 << kNone << false << "30 39"
                                                << "12345"
                                                << "---";

    // Protocol 2: 0..65535 onto zero..full scale, no clamp.
    QTest::newRow("61 0~5V 65535") << kProtocol2 << k5V << false << "FF FF"
                                   << "65535"
                                   << "5.000V";
    // Raw 0 is zero volts here, where protocol 1 gives -5.000V for the same bytes.
    QTest::newRow("61 0~5V 0") << kProtocol2 << k5V << false << "00 00"
                               << "0"
                               << "0.000V";
    // 4369 is a fifteenth of 65535, so the result is exactly 1. Dividing by 32768 as in protocol 1
    // would give 2.000.
    QTest::newRow("61 0~15MV 4369") << kProtocol2 << k15mV << false << "11 11"
                                    << "4369"
                                    << "1.000mV";
    QTest::newRow("61 0~+100mV 65535") << kProtocol2 << k100mV << false << "FF FF"
                                       << "65535"
                                       << "100.000mV";
    QTest::newRow("61 0~1V 6553") << kProtocol2 << k1V << false << "19 99"
                                  << "6553"
                                  << "0.100V";
    QTest::newRow("61 0~2V 65535") << kProtocol2 << k2V << false << "FF FF"
                                   << "65535"
                                   << "2.000V";
    QTest::newRow("61 1~5V 65520") << kProtocol2 << k1to5V << false << "FF F0"
                                   << "65520"
                                   << "4.999V";
    QTest::newRow("61 0~10V 13107") << kProtocol2 << k10V << false << "33 33"
                                    << "13107"
                                    << "2.000V";
    QTest::newRow("61 2~10V 0") << kProtocol2 << k2to10V << false << "00 00"
                                << "0"
                                << "2.000V";
    QTest::newRow("61 0~20mA 65535") << kProtocol2 << k20mA << false << "FF FF"
                                     << "65535"
                                     << "20.000mA";
    // 32768 / 65535 x 20 = 10.00015, which rounds to 10.000.
    QTest::newRow("61 0~20mA 32768") << kProtocol2 << k20mA << false << "80 00"
                                     << "32768"
                                     << "10.000mA";
    QTest::newRow("61 4~20mA 0") << kProtocol2 << k4to20mA << false << "00 00"
                                 << "0"
                                 << "4.000mA";
    // Again 65520 is scaled like other readings: 65520 / 65535 x 16 + 4 = 19.9963.
    QTest::newRow("61 4~20mA 65520") << kProtocol2 << k4to20mA << false << "FF F0"
                                     << "65520"
                                     << "19.996mA";
    QTest::newRow("61 N leaves MAV") << kProtocol2 << kTypeN << false << "FF FF"
                                     << "65535"
                                     << "---";

    // CH1, 16 bits: raw above 60000 shows "错误"; MAV still from the raw reading.
    QTest::newRow("37 4~20mA 20000") << kCh1 << k4to20mA << false << "4E 20"
                                     << "20000"
                                     << "20.000mA";
    QTest::newRow("37 4~20mA 0") << kCh1 << k4to20mA << false << "00 00"
                                 << "0"
                                 << "4.000mA";
    // The last raw value shown as a number. MAV has no upper limit: 60000 x 16 / 20000 + 4 = 52,
    // far above the 20mA the range is named for.
    QTest::newRow("37 4~20mA 60000") << kCh1 << k4to20mA << false << "EA 60"
                                     << "60000"
                                     << "52.000mA";
    QTest::newRow("37 4~20mA 60001") << kCh1 << k4to20mA << false << "EA 61"
                                     << "错误"
                                     << "52.001mA";
    // The two fields are decided apart: ADCH1 shows the over-range text because 65520 is above
    // 60000, while MAV shows the open circuit text for exactly this raw value.
    QTest::newRow("37 4~20mA 65520 open") << kCh1 << k4to20mA << false << "FF F0"
                                          << "错误"
                                          << "开路";
    QTest::newRow("37 4~20mA 65535 short") << kCh1 << k4to20mA << false << "FF FF"
                                           << "错误"
                                           << "短路";
    // Full scale is raw 50000 for this range, shown with four decimals: 12500 x 4 / 50000 + 1 = 2.
    QTest::newRow("37 1~5V 12500") << kCh1 << k1to5V << false << "30 D4"
                                   << "12500"
                                   << "2.0000V";
    QTest::newRow("37 1~5V 1") << kCh1 << k1to5V << false << "00 01"
                               << "1"
                               << "1.0001V";
    // One below the open circuit value and still scaled: 65519 x 4 / 50000 + 1 = 6.24152. A check
    // for "65520 or more" or "above 60000" in place of the exact values would not be told apart by
    // the open row alone.
    QTest::newRow("37 1~5V 65519") << kCh1 << k1to5V << false << "FF EF"
                                   << "错误"
                                   << "6.2415V";
    QTest::newRow("37 1~5V 65520 open") << kCh1 << k1to5V << false << "FF F0"
                                        << "错误"
                                        << "开路";
    QTest::newRow("37 1~5V 65535 short") << kCh1 << k1to5V << false << "FF FF"
                                         << "错误"
                                         << "短路";
    // Full scale is raw 10000 here: 10000 x 8 / 10000 + 2 = 10.
    QTest::newRow("37 2~10V 10000") << kCh1 << k2to10V << false << "27 10"
                                    << "10000"
                                    << "10.000V";
    QTest::newRow("37 2~10V 65520 open") << kCh1 << k2to10V << false << "FF F0"
                                         << "错误"
                                         << "开路";
    QTest::newRow("37 2~10V 65535 short") << kCh1 << k2to10V << false << "FF FF"
                                          << "错误"
                                          << "短路";
    QTest::newRow("37 0~15MV 12345") << kCh1 << k15mV << false << "30 39"
                                     << "12345"
                                     << "12.345mV";
    // Raw divided by 100, so two decimals carry the whole reading; the other zero-based ranges of
    // CH1 show three or four.
    QTest::newRow("37 0~+100mV 2468") << kCh1 << k100mV << false << "09 A4"
                                      << "2468"
                                      << "24.68mV";
    QTest::newRow("37 0~1V 12345") << kCh1 << k1V << false << "30 39"
                                   << "12345"
                                   << "1.2345V";
    QTest::newRow("37 0~2V 20000") << kCh1 << k2V << false << "4E 20"
                                   << "20000"
                                   << "2.0000V";
    QTest::newRow("37 0~5V 50000") << kCh1 << k5V << false << "C3 50"
                                   << "50000"
                                   << "5.0000V";
    // Raw divided by 1000, where 0~1V, 0~2V and 0~5V divide by 10000 and show four decimals.
    QTest::newRow("37 0~10V 5000") << kCh1 << k10V << false << "13 88"
                                   << "5000"
                                   << "5.000V";
    // The limit of 20.000mA that protocol 1 applies to this range must not leak into CH1.
    QTest::newRow("37 0~20mA 25000 no clamp") << kCh1 << k20mA << false << "61 A8"
                                              << "25000"
                                              << "25.000mA";
    // The short circuit text belongs to the ranges that start above zero. With 0~20mA the same raw
    // value is scaled as usual, 65535 / 1000.
    QTest::newRow("37 0~20mA 65535 no short") << kCh1 << k20mA << false << "FF FF"
                                              << "错误"
                                              << "65.535mA";
    QTest::newRow("37 K leaves MAV") << kCh1 << kTypeK << false << "30 39"
                                     << "12345"
                                     << "---";
    QTest::newRow("37 no selection leaves MAV") << kCh1 << kNone << false << "30 39"
                                                << "12345"
                                                << "---";

    // CH1, 32 bits: signed, raw above 300000 shows "错误"; products in 64 bits, so
    // 2147483647 x 16 / 20000 + 4 = 1717990.9176 is shown, not an overflowed value.
    QTest::newRow("37w 300000") << kCh1 << k10V << true << "00 04 93 E0"
                                << "300000"
                                << "300.000V";
    // One above the limit: the raw text changes to 错误, while MAV goes on from the number, 300001 /
    // 1000.
    QTest::newRow("37w 300001") << kCh1 << k10V << true << "00 04 93 E1"
                                << "错误"
                                << "300.001V";
    // FF FF FF EC is -20 in two's complement. Read as unsigned it would be about 4.29 billion and
    // show 错误.
    QTest::newRow("37w -20") << kCh1 << k20mA << true << "FF FF FF EC"
                             << "-20"
                             << "-0.020mA";
    // Below 300000, so the raw number is shown this time, but MAV still reports the open circuit:
    // the special values stay the same in the 32-bit form.
    QTest::newRow("37w 65520 open") << kCh1 << k4to20mA << true << "00 00 FF F0"
                                    << "65520"
                                    << "开路";
    QTest::newRow("37w 65535 short") << kCh1 << k2to10V << true << "00 00 FF FF"
                                     << "65535"
                                     << "短路";
    QTest::newRow("37w int32 max 4~20mA") << kCh1 << k4to20mA << true << "7F FF FF FF"
                                          << "错误"
                                          << "1717990.918mA";
    // 2147483647 x 8 / 10000 + 2 = 1717988.9176. The product alone is eight times the int32 limit.
    QTest::newRow("37w int32 max 2~10V") << kCh1 << k2to10V << true << "7F FF FF FF"
                                         << "错误"
                                         << "1717988.918V";
    // 2147483647 x 4 / 50000 + 1 = 171799.69176, with the four decimals of this range.
    QTest::newRow("37w int32 max 1~5V") << kCh1 << k1to5V << true << "7F FF FF FF"
                                        << "错误"
                                        << "171799.6918V";
    // The raw limit has no counterpart below zero, so the smallest value is shown as a number:
    // -2147483648 x 16 / 20000 + 4 = -1717982.9184.
    QTest::newRow("37w int32 min 4~20mA") << kCh1 << k4to20mA << true << "80 00 00 00"
                                          << "-2147483648"
                                          << "-1717982.918mA";
    // 65536 does not fit in 16 bits, so the raw text proves that all four bytes were read although
    // MAV is left alone.
    QTest::newRow("37w K leaves MAV") << kCh1 << kTypeK << true << "00 01 00 00"
                                      << "65536"
                                      << "---";
}

void TestAnalog::reading() {
    QFETCH(int, kind);
    QFETCH(int, sensor);
    QFETCH(bool, wide);
    QFETCH(QString, data);
    QFETCH(QString, raw);
    QFETCH(QString, mav);

    MemoryPanel panel;
    panel.setListIndex("sensor_type", sensor);
    panel.setChecked("AD_High", wide);
    panel.setText("MAV", "---");
    // Each reply kind writes its raw reading to a field of its own; a value landing in another
    // kind's field shows up in the comparison below.
    const QString field = kind == kCh1         ? "ADCH1"
                          : kind == kProtocol1 ? "CH_data16Bit"
                                               : "CH_data16BitX2";
    // A copy taken after the inputs are set and before the reply. Only the two expected texts are
    // changed in it, so a control the reply touches by mistake is reported as well. apply() throws
    // on a name that is not on the panel.
    MemoryPanel::Controls want = panel.controls();
    apply(want, {field + '=' + raw, "MAV=" + mav});

    Protocol protocol;
    // Stands in for sending a command: the reply bytes do not say which field they are for, so the
    // decoder needs the kind beforehand.
    protocol.PendingReply = kt26::ReplyKind{kind};
    // The byte count of the Modbus reply, which has to match the length of data: "01 03 02 7F FF"
    // for a 16-bit row, with the CRC added by withCrc.
    const QString count = wide ? "04 " : "02 ";
    QVERIFY(protocol.ProcessReply(withCrc("01 03 " + count + data), panel).accepted);

    QCOMPARE(diff(panel.controls(), want), QString());
    QVERIFY(panel.messages().empty());
}

// The 32-bit form follows AD_High when the reply arrives, not when the request went out.
void TestAnalog::adHighReadWhenDecoded() {
    MemoryPanel panel;
    panel.setText("Slaveaddr", "1");
    // The 0~10V range has no open or short circuit texts, so both readings of the same bytes come
    // out as plain numbers, raw / 1000.
    panel.setListIndex("sensor_type", k10V);
    Protocol protocol;
    // The same frame is fed in twice. As 32 bits its data is 300000; its first two bytes alone are
    // 4.
    const auto wideReply = withCrc("01 03 04 00 04 93 E0");

    // AD_High is off, so the request asks for one register. The command text comes back without a
    // CRC.
    QCOMPARE(protocol.RunCommand("Command18", panel),
             std::optional<std::string>("01 03 01 90 00 01"));
    QCOMPARE(panel.text("MAV"), std::string("---"));
    // Switched between request and reply. If the width were fixed when the request was made, the
    // reading would be 4 and not 300000.
    panel.setChecked("AD_High", true);
    QVERIFY(protocol.ProcessReply(wideReply, panel).accepted);
    QCOMPARE(panel.text("ADCH1"), std::string("300000"));
    QCOMPARE(panel.text("MAV"), std::string("300.000V"));

    // Now AD_High is on and the request differs in both the start register and the count, two
    // registers making up 32 bits.
    QCOMPARE(protocol.RunCommand("Command18", panel),
             std::optional<std::string>("01 03 03 34 00 02"));
    // The reverse case: the reply carries four data bytes but is decoded as 16 bits. It is still
    // accepted, and the last two bytes are not used.
    panel.setChecked("AD_High", false);
    QVERIFY(protocol.ProcessReply(wideReply, panel).accepted);
    QCOMPARE(panel.text("ADCH1"), std::string("4")); // b[3] b[4] = 00 04
    QCOMPARE(panel.text("MAV"), std::string("0.004V"));
}

QTEST_GUILESS_MAIN(TestAnalog)
#include "tst_analog.moc"
