// SPDX-License-Identifier: MIT
// Reply decoding by the kind awaited: a good frame of every kind, each kind too short, bad
// CRCs, exception replies, and the exception texts.

#include "protocol/protocol.h"
#include "testing/memorypanel.h"
#include "tests/protocol/panelfixture.h"

#include <QtTest>
#include <cmath>

using namespace kt26;
using kt26::test::apply;
using kt26::test::bytesOf;
using kt26::test::diff;
using kt26::test::fillWithOldValues;
using kt26::test::withCrc;

namespace {

// Feeds reply frames to Protocol::ProcessReply and checks what it returns and what it does to a
// MemoryPanel. A Fixture gives each row or loop pass a fresh panel and protocol, with PendingReply
// set directly to choose the decoding, so no request has to run first. The slots then compare the
// accepted flag, the exception code, the controls and messages and, where it matters, SignedValue.
// The loops over short, dropped and refused frames go through kAllKinds, so a kind missing from
// that list is not covered there.
constexpr std::array kAllKinds{2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 31, 36, 37, 50, 51, 60, 61};

struct Fixture {
    MemoryPanel panel;
    Protocol protocol;
    // `setup` is applied after the old values, so its entries replace them; the other way round
    // they would be lost.
    explicit Fixture(int pending, const QStringList& setup = {}) {
        fillWithOldValues(panel);
        apply(panel, setup);
        protocol.PendingReply = kt26::ReplyKind{pending};
        // A register decodes to a whole number, so 1.5 cannot come from a reply. Finding it
        // afterwards shows that SignedValue was left alone.
        protocol.SignedValue = 1.5F;
    }
};

} // namespace

class TestReplies : public QObject {
    Q_OBJECT

private slots:
    void crcHelperMatchesPublishedFrames();
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row, so
    // the two must be renamed together.
    void goodFrame_data();
    void goodFrame();
    void tooShortForItsKind();
    void droppedFrames_data();
    void droppedFrames();
    void exceptionReply_data();
    void exceptionReply();
    void signedValue_data();
    void signedValue();
    void exceptionText_data();
    void exceptionText();
};

// The test's own CRC against frames published with their CRC, so the frames built below do
// not lean on the codec being tested.
void TestReplies::crcHelperMatchesPublishedFrames() {
    QCOMPARE(withCrc("01 03 00 0A 00 01"), bytesOf("01 03 00 0A 00 01 A4 08"));
    QCOMPARE(withCrc("00 03 00 00 00 05"), bytesOf("00 03 00 00 00 05 84 18"));
    QCOMPARE(withCrc("01 04 00 00 00 01"), bytesOf("01 04 00 00 00 01 31 CA"));
    QCOMPARE(withCrc("01 03 00 3C 00 01"), bytesOf("01 03 00 3C 00 01 44 06"));
    QCOMPARE(withCrc("01 83 02"), bytesOf("01 83 02 C0 F1"));
}

// `reply` is the frame before its CRC. The panel starts with every text "old" and every
// list at entry 1; `setup` changes that first.
void TestReplies::goodFrame_data() {
    // The << values of a row must follow the order and types of these columns, and QFETCH finds
    // them by name.
    QTest::addColumn<int>("pending");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("message");

    const QStringList none;
    // 00 FD is 253 tenths, shown as 25.3. The next row, 00 FA or 250, is shown as 25 without a
    // decimal.
    QTest::newRow("2 temperature 25.3")
        << 2 << none << "01 03 02 00 FD" << QStringList{"TC=25.3"} << "";
    QTest::newRow("2 temperature 25")
        << 2 << none << "01 03 02 00 FA" << QStringList{"TC=25"} << "";
    // FF FB is 65531 unsigned and -5 as a signed register, hence -0.5.
    QTest::newRow("2 temperature -0.5")
        << 2 << none << "01 03 02 FF FB" << QStringList{"TC=-0.5"} << "";
    // F8 00 is -2048, which would read -204.8, but for this kind it marks an error and the error
    // text is shown. F8 01 in the next row is an ordinary -204.7, so just the one value is
    // special.
    QTest::newRow("2 temperature error")
        << 2 << none << "01 03 02 F8 00" << QStringList{"TC=错误"} << "";
    QTest::newRow("2 temperature -204.7")
        << 2 << none << "01 03 02 F8 01" << QStringList{"TC=-204.7"} << "";
    QTest::newRow("3 module temperature 30")
        << 3 << none << "01 03 02 01 2C" << QStringList{"Module_T=30"} << "";
    QTest::newRow("3 module temperature error")
        << 3 << none << "01 03 02 F8 00" << QStringList{"Module_T=错误"} << "";
    QTest::newRow("3 module temperature max")
        << 3 << none << "01 03 02 7F FF" << QStringList{"Module_T=3276.7"} << "";
    // The success message needs the whole register to be A5 5A. The two rows after this one change
    // the low byte and then the high byte, and both must stay silent.
    QTest::newRow("4 reset key echoed") << 4 << none << "01 06 01 09 A5 5A" << none << "复位成功";
    QTest::newRow("4 other value") << 4 << none << "01 06 01 09 A5 5B" << none << "";
    QTest::newRow("4 high byte differs") << 4 << none << "01 06 01 09 A4 5A" << none << "";
    QTest::newRow("5 auto-send on is red")
        << 5 << none << "01 03 02 00 01" << QStringList{"autosenden=0x0000FF"} << "";
    QTest::newRow("5 auto-send off is black")
        << 5 << none << "01 03 02 00 00" << QStringList{"autosenden=0"} << "";
    // The colour expected is the register times 0xFF: 0 gives 0, 1 gives 0xFF and 2 gives 510,
    // which is 0x1FE.
    QTest::newRow("5 value 2") << 5 << none << "01 03 02 00 02" << QStringList{"autosenden=0x1FE"}
                               << "";
    // The list is moved to entry 0 first because lists start at entry 1, where a reply of 1 would
    // change nothing visible.
    QTest::newRow("6 protocol 2") << 6 << QStringList{"protocol=0"} << "01 03 02 00 01"
                                  << QStringList{"protocol=1"} << "";
    QTest::newRow("6 no entry 2") << 6 << QStringList{"protocol=0"} << "01 03 02 00 02" << none
                                  << "";
    // 01 2C is 300; taking the low byte alone would give 44.
    QTest::newRow("7 interval whole register")
        << 7 << none << "01 03 02 01 2C" << QStringList{"SNEDTIME=300"} << "";
    // AB CD has its top bit set, so a signed reading would give -21555 instead of 43981.
    QTest::newRow("8 ID unsigned")
        << 8 << none << "01 03 02 AB CD" << QStringList{"random_ID=43981"} << "";
    QTest::newRow("9 station address 258")
        << 9 << none << "01 03 02 01 02" << QStringList{"fhGPRSaddr=258"} << "";
    QTest::newRow("9 station address 65535")
        << 9 << none << "01 03 02 FF FF" << QStringList{"fhGPRSaddr=65535"} << "";
    QTest::newRow("10 bt 3") << 10 << none << "01 03 02 00 03" << QStringList{"bt=3"} << "";
    // Code 8 selects entry 5, not entry 8, while 3 and 11 select the entry of their own number.
    QTest::newRow("10 bt 8 shown as 9600")
        << 10 << none << "01 03 02 00 08" << QStringList{"bt=5"} << "";
    QTest::newRow("10 bt last entry")
        << 10 << none << "01 03 02 00 0B" << QStringList{"bt=11"} << "";
    // 12 is one past the last entry, so the selection stays where it was.
    QTest::newRow("10 bt no entry 12") << 10 << none << "01 03 02 00 0C" << none << "";
    // FF 38 is -200 as a signed register, so -20 after the division by ten.
    QTest::newRow("14 upper -20") << 14 << none << "01 03 02 FF 38"
                                  << QStringList{"Conversion_H=-20"} << "";
    QTest::newRow("15 lower 12.5")
        << 15 << none << "01 03 02 00 7D" << QStringList{"Conversion_L=12.5"} << "";
    QTest::newRow("31 offset -0.5")
        << 31 << none << "01 03 02 FF FB" << QStringList{"tadjust=-0.5"} << "";
    // The same F8 00 that means an error for kinds 2 and 3 is a plain -204.8 here.
    QTest::newRow("31 offset has no error value")
        << 31 << none << "01 03 02 F8 00" << QStringList{"tadjust=-204.8"} << "";
    // The reply carries a sensor code, not a list index: 2C is the code at index 15 of the table
    // checked in TestRequests::sensorTable.
    QTest::newRow("36 sensor 1~5V")
        << 36 << none << "01 03 02 00 2C" << QStringList{"sensor_type=15"} << "";
    QTest::newRow("36 sensor +4~+20MA")
        << 36 << none << "01 03 02 00 42" << QStringList{"sensor_type=19"} << "";
    QTest::newRow("36 sensor PT100")
        << 36 << none << "01 03 02 00 00" << QStringList{"sensor_type=0"} << "";
    // 21 is not in the sensor table, and the list is cleared to -1. The stop bits rows below
    // differ: there a value without an entry leaves the selection alone.
    QTest::newRow("36 unknown code")
        << 36 << none << "01 03 02 00 21" << QStringList{"sensor_type=-1"} << "";
    QTest::newRow("37 CH1 16-bit")
        << 37 << none << "01 03 02 04 D2" << QStringList{"ADCH1=1234"} << "";
    // With AD_High on, four data bytes form one number, high byte first: 00 04 93 E0 is 300000.
    QTest::newRow("37 CH1 32-bit") << 37 << QStringList{"AD_High=true"} << "01 03 04 00 04 93 E0"
                                   << QStringList{"ADCH1=300000"} << "";
    QTest::newRow("50 stop bits 2.0")
        << 50 << none << "01 03 02 00 02" << QStringList{"usart_stop=2"} << "";
    // Reading the stop bits clears the list first, so after an unusable answer it must remain at
    // -1.
    QTest::newRow("50 no entry 5 stays cleared")
        << 50 << QStringList{"usart_stop=-1"} << "01 03 02 00 05" << none << "";
    QTest::newRow("50 no entry 3 keeps entry") << 50 << none << "01 03 02 00 03" << none << "";
    QTest::newRow("51 parity EVEN")
        << 51 << none << "01 03 02 00 02" << QStringList{"usart_PS=2"} << "";
    QTest::newRow("60 AD protocol 1")
        << 60 << none << "01 03 02 12 34" << QStringList{"CH_data16Bit=4660"} << "";
    // Function 04 instead of 03; the value is decoded as in the row above but goes to another
    // control.
    QTest::newRow("61 AD protocol 2")
        << 61 << none << "01 04 02 12 34" << QStringList{"CH_data16BitX2=4660"} << "";
    // Kinds 0, -1 and 99 have nothing to show, yet a frame with a good CRC still counts as
    // accepted.
    QTest::newRow("0 write echo logged only") << 0 << none << "01 06 00 04 FF FB" << none << "";
    QTest::newRow("-1 during a scan") << -1 << none << "01 03 02 00 FD" << none << "";
    QTest::newRow("99 unknown kind") << 99 << none << "01 03 02 00 FD" << none << "";
}

void TestReplies::goodFrame() {
    QFETCH(int, pending);
    QFETCH(QStringList, setup);
    QFETCH(QString, reply);
    QFETCH(QStringList, changes);
    QFETCH(QString, message);

    Fixture f(pending, setup);
    // The expected state is a copy taken after `setup`, with `changes` laid over it. Comparing it
    // with the whole panel also catches a control that changed without being listed.
    MemoryPanel::Controls want = f.panel.controls();
    apply(want, changes);

    const ReplyResult result = f.protocol.ProcessReply(withCrc(reply), f.panel);

    QVERIFY(result.accepted);
    QCOMPARE(result.exceptionCode, std::nullopt);
    // A reply does not use up the awaited kind; it stays until something else sets it.
    QCOMPARE(f.protocol.PendingReply, kt26::ReplyKind{pending});
    QCOMPARE(diff(f.panel.controls(), want), QString());
    if (message.isEmpty()) {
        QVERIFY(f.panel.messages().empty());
    } else {
        const std::vector<MemoryPanel::Message> wantMessages{
            {message.toStdString(), PanelIcon::None, ""}};
        QVERIFY(f.panel.messages() == wantMessages);
    }
}

// Accepted and logged, but nothing shown: four bytes for every kind, five for the reset
// echo, six for the 32-bit CH1 read.
void TestReplies::tooShortForItsKind() {
    struct Case {
        int kind;
        const char* reply;
        bool wide;
    };
    // The CRC adds two bytes to each text, so 01 03 becomes a four-byte frame.
    std::vector<Case> cases;
    for (const int kind : kAllKinds) {
        cases.push_back({kind, "01 03", false});
    }
    cases.push_back({4, "01 06 A5", false});
    cases.push_back({37, "01 03 04 00", true});
    // The 32-bit read gets the shortest frame as well, since the loop above ran kind 37 with
    // AD_High off.
    cases.push_back({37, "01 03", true});

    for (const Case& c : cases) {
        Fixture f(c.kind, {QString("AD_High=%1").arg(c.wide ? "true" : "false")});
        const MemoryPanel::Controls before = f.panel.controls();
        const ReplyResult result = f.protocol.ProcessReply(withCrc(c.reply), f.panel);
        // A loop has no row name, so the kind and frame are put into the failure text. A failed
        // QVERIFY2 returns at once, and later cases are then not run.
        const QByteArray what = QString("kind %1, %2").arg(c.kind).arg(c.reply).toLatin1();
        QVERIFY2(result.accepted, what);
        QVERIFY2(!result.exceptionCode, what);
        QVERIFY2(f.panel.controls() == before, what + diff(f.panel.controls(), before).toUtf8());
        QVERIFY2(f.panel.messages().empty(), what);
        QCOMPARE(f.protocol.SignedValue, 1.5F);
    }
}

// Under two bytes or a bad CRC: not accepted, nothing changes, whatever kind is awaited.
void TestReplies::droppedFrames_data() {
    QTest::addColumn<QString>("frame");

    QTest::newRow("empty") << "";
    QTest::newRow("one byte") << "01";
    // With no bytes before it, a CRC is taken over nothing and is FF FF in Modbus, so 01 03 does
    // not match.
    QTest::newRow("two bytes") << "01 03";
    // The good frame is 01 03 02 00 FD 79 C5, low CRC byte first. This row and the next two each
    // spoil it in one way.
    QTest::newRow("last byte changed") << "01 03 02 00 FD 79 F5";
    QTest::newRow("data byte changed") << "01 03 02 00 FC 79 C5";
    QTest::newRow("CRC bytes swapped") << "01 03 02 00 FD C5 79";
    QTest::newRow("exception with bad CRC") << "01 83 02 C0 F0";
    QTest::newRow("reset echo with bad CRC") << "01 06 01 09 A5 5A 00 00";
}

void TestReplies::droppedFrames() {
    QFETCH(QString, frame);
    // Converted with bytesOf, not withCrc, because these rows bring their own CRC bytes, and a
    // fresh one would make the frames good.
    const ByteFrame bytes = bytesOf(frame);
    for (const int kind : kAllKinds) {
        Fixture f(kind);
        const MemoryPanel::Controls before = f.panel.controls();
        const ReplyResult result = f.protocol.ProcessReply(bytes, f.panel);
        QVERIFY2(!result.accepted, QByteArray::number(kind));
        QVERIFY(!result.exceptionCode);
        QVERIFY2(f.panel.controls() == before, QByteArray::number(kind));
        QVERIFY(f.panel.messages().empty());
    }
}

void TestReplies::exceptionReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("code");

    // 83 is function 03 with the top bit set, which marks a refusal; the byte after it is the
    // code.
    QTest::newRow("read refused, illegal address") << "01 83 02" << 2;
    QTest::newRow("read input refused, illegal function") << "01 84 01" << 1;
    QTest::newRow("write refused, illegal value") << "01 86 03" << 3;
    QTest::newRow("device failure") << "01 86 04" << 4;
    QTest::newRow("other code") << "2C 83 0B" << 11;
    // A seven-byte frame of the right length for the 32-bit read is still a refusal.
    QTest::newRow("long exception") << "01 83 02 00 04" << 2;
}

// The module refusing: accepted (so it is logged), the code handed back, no control changed,
// whatever kind was awaited; the CRC is not taken as a value.
void TestReplies::exceptionReply() {
    QFETCH(QString, reply);
    QFETCH(int, code);
    for (const int kind : kAllKinds) {
        // With AD_High on, kind 37 is tested with the 32-bit read. The sensor list starts at its
        // last entry, so clearing it would show.
        Fixture f(kind, {"AD_High=true", "sensor_type=19"});
        const MemoryPanel::Controls before = f.panel.controls();
        const ReplyResult result = f.protocol.ProcessReply(withCrc(reply), f.panel);
        QVERIFY2(result.accepted, QByteArray::number(kind));
        QCOMPARE(result.exceptionCode, std::optional<std::uint8_t>(code));
        QVERIFY2(f.panel.controls() == before,
                 QByteArray::number(kind) + diff(f.panel.controls(), before).toUtf8());
        QVERIFY(f.panel.messages().empty());
        QCOMPARE(f.protocol.SignedValue, 1.5F);
        QCOMPARE(f.protocol.PendingReply, kt26::ReplyKind{kind});
    }
}

void TestReplies::signedValue_data() {
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("data");
    QTest::addColumn<float>("value");

    // SignedValue holds the register before the division by ten: 253 here, where the panel shows
    // 25.3.
    QTest::newRow("2 253") << 2 << "00 FD" << 253.0F;
    // The error value is stored as a number too, although the control shows the error text.
    QTest::newRow("2 -2048") << 2 << "F8 00" << -2048.0F;
    QTest::newRow("3 -5") << 3 << "FF FB" << -5.0F;
    QTest::newRow("14 32767") << 14 << "7F FF" << 32767.0F;
    QTest::newRow("15 -32768") << 15 << "80 00" << -32768.0F;
    QTest::newRow("31 -1") << 31 << "FF FF" << -1.0F;
    // Unsigned and list kinds leave it alone.
    QTest::newRow("9 untouched") << 9 << "01 02" << 1.5F;
    QTest::newRow("60 untouched") << 60 << "01 02" << 1.5F;
}

void TestReplies::signedValue() {
    QFETCH(int, pending);
    QFETCH(QString, data);
    QFETCH(float, value);
    Fixture f(pending);
    QVERIFY(f.protocol.ProcessReply(withCrc("01 03 02 " + data), f.panel).accepted);
    QCOMPARE(f.protocol.SignedValue, value);

    float direct = 0;
    const ByteFrame b = bytesOf(data);
    byte_to_Integer(direct, b[0], b[1]);
    // The rows marked untouched expect the preset 1.5, while their bytes 01 02 decode to 258, so
    // the direct check is skipped for them.
    if (value != 1.5F) {
        QCOMPARE(direct, value);
    }
}

void TestReplies::exceptionText_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("01") << 1 << "模块拒绝请求: 非法功能码 (异常码 01)";
    QTest::newRow("02") << 2 << "模块拒绝请求: 非法数据地址 (异常码 02)";
    QTest::newRow("03") << 3 << "模块拒绝请求: 非法数据值 (异常码 03)";
    QTest::newRow("04") << 4 << "模块拒绝请求: 设备故障 (异常码 04)";
    // Codes outside 1 to 4 get the general text without a reason, and the number is two upper-case
    // hex digits: 11 becomes 0B.
    QTest::newRow("00") << 0 << "模块拒绝请求 (异常码 00)";
    QTest::newRow("05") << 5 << "模块拒绝请求 (异常码 05)";
    QTest::newRow("0B") << 11 << "模块拒绝请求 (异常码 0B)";
    QTest::newRow("FF") << 255 << "模块拒绝请求 (异常码 FF)";
}

void TestReplies::exceptionText() {
    QFETCH(int, code);
    QFETCH(QString, text);
    // The column is an int, so the code is narrowed here; the rows stay within 0 to 255.
    QCOMPARE(QString::fromStdString(ExceptionText(static_cast<std::uint8_t>(code))), text);
}

// The test class with Q_OBJECT lives in a .cpp, so the .moc include below has to stay or its
// meta-object code is not built.
QTEST_GUILESS_MAIN(TestReplies)
#include "tst_replies.moc"
