// SPDX-License-Identifier: MIT
// Every read and set button: request text, awaited reply kind, blanked field; bad input and
// missing selections refused before anything changes.

#include "protocol/protocol.h"
#include "protocol/protocoltexts.h"
#include "testing/memorypanel.h"
#include "tests/protocol/panelfixture.h"

#include <QtTest>

using namespace kt26;
using kt26::test::apply;
using kt26::test::diff;
using kt26::test::fillWithOldValues;

namespace {

// Presses buttons through Protocol::RunCommand on a MemoryPanel and checks the request text, the
// reply kind then awaited and the controls afterwards. A press that succeeds returns hex text
// without CRC, sets PendingReply and may blank the field about to be read. A refused press returns
// nothing, shows one message and leaves the rest as it was. To prove that, tests preset
// PendingReply to 77, a kind no row awaits, and compare the controls with a copy taken before the
// press. The sensor table behind two of the buttons is tested directly at the end.
constexpr std::int32_t kUntouched = 77;

// Same wording as integerMessage gives, with the caption of the station field in front.
const QString kStationMessage =
    QStringLiteral("通迅地址: 请输入一个整数 (-2147483648 到 2147483647)");

// Builds the refusal text expected for a whole-number field; the limits named in it are those of a
// signed 32-bit integer.
QString integerMessage(const QString& field) {
    return field + QStringLiteral(": 请输入一个整数 (-2147483648 到 2147483647)");
}

// The limits are those of a signed 16-bit register counted in tenths: -32768 and 32767 divided by
// ten.
QString tenthsMessage(const QString& field) {
    return field + QStringLiteral(": 请输入一个数 (-3276.8 到 3276.7)");
}

} // namespace

class TestRequests : public QObject {
    Q_OBJECT

private slots:
    void buttonsInTableOrder();
    void everyButton_data();
    void everyButton();
    void stationAddress_data();
    void stationAddress();
    void moduleKeysFromSettings();
    void readFramesWithCrc();
    void badInput_data();
    void badInput();
    void refusedWithoutSelection_data();
    void refusedWithoutSelection();
    void unknownButtonDoesNothing();
    void sensorTable();
};

void TestRequests::buttonsInTableOrder() {
    // The 17 reads come first and the 14 writes after them, in the same order as the rows of
    // everyButton_data. A new button needs a place here and a row there.
    const std::vector<std::string_view> want{
        "Command20", "Command7",  "Command10", "Command11", "Command35", "Command65", "Command55",
        "Command8",  "Command2",  "Command26", "Command24", "Command36", "Command14", "Command16",
        "Command18", "Command47", "Command46", "Command21", "Command6",  "Command9",  "Command34",
        "Command64", "Command60", "Command19", "Command22", "Command27", "Command3",  "Command38",
        "Command25", "Command15", "Command17"};
    // Comparing whole vectors checks the number of buttons and their order along with the names.
    QCOMPARE(Protocol::Buttons(), want);
}

// Each row runs at station 1 and at station 300 (address byte 2C); `request` is the text
// after the address byte. The panel starts with every field "old" and every list at entry 1.
void TestRequests::everyButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QStringList>("changes");

    const QStringList none;
    // Reads.
    QTest::newRow("Command20 station address")
        << "Command20" << none << "03 00 01 00 01" << 9 << QStringList{"fhGPRSaddr= "};
    // The baud rate list keeps its selection while the answer is awaited, unlike the sensor, stop
    // bits and parity lists, which are cleared to -1.
    QTest::newRow("Command7 baud rate") << "Command7" << none << "03 00 03 00 01" << 10 << none;
    // This field is blanked to an empty text, while the station address above gets a single space.
    // The two are different values for the comparison.
    QTest::newRow("Command10 offset")
        << "Command10" << none << "03 00 04 00 01" << 31 << QStringList{"tadjust="};
    QTest::newRow("Command11 module temperature")
        << "Command11" << none << "03 00 05 00 01" << 3 << QStringList{"Module_T="};
    QTest::newRow("Command35 sensor type")
        << "Command35" << none << "03 00 07 00 01" << 36 << QStringList{"sensor_type=-1"};
    QTest::newRow("Command65 stop bits")
        << "Command65" << none << "03 00 08 00 01" << 50 << QStringList{"usart_stop=-1"};
    QTest::newRow("Command55 parity")
        << "Command55" << none << "03 00 09 00 01" << 51 << QStringList{"usart_PS=-1"};
    QTest::newRow("Command8 temperature")
        << "Command8" << none << "03 00 0A 00 01" << 2 << QStringList{"TC="};
    // The request is the same as for the temperature above, register 0A. Just the awaited kind, 5
    // instead of 2, tells the two answers apart, so PendingReply must be right before the reply
    // comes.
    QTest::newRow("Command2 auto-send state")
        << "Command2" << none << "03 00 0A 00 01" << 5 << none;
    QTest::newRow("Command26 auto-send interval")
        << "Command26" << none << "03 00 0B 00 01" << 7 << none;
    QTest::newRow("Command24 auto-send protocol")
        << "Command24" << none << "03 00 0C 00 01" << 6 << none;
    QTest::newRow("Command36 ID") << "Command36" << none << "03 00 21 00 01" << 8
                                  << QStringList{"random_ID= "};
    QTest::newRow("Command14 upper limit")
        << "Command14" << none << "03 00 3C 00 01" << 14 << QStringList{"Conversion_H= "};
    QTest::newRow("Command16 lower limit")
        << "Command16" << none << "03 00 50 00 01" << 15 << QStringList{"Conversion_L= "};
    // 01 90 is register 400, and 00 01 asks for one register. MAV is reset to dashes together with
    // the field.
    QTest::newRow("Command18 CH1 16-bit")
        << "Command18" << none << "03 01 90 00 01" << 37 << QStringList{"ADCH1= ", "MAV=---"};
    // AD_High picks another register, 03 34, and a count of two, which brings the four data bytes
    // of a 32-bit value. The awaited kind stays 37, so the reply code has to look at AD_High too.
    QTest::newRow("Command18 CH1 32-bit")
        << "Command18" << QStringList{"AD_High=true"} << "03 03 34 00 02" << 37
        << QStringList{"ADCH1= ", "MAV=---"};
    QTest::newRow("Command47 AD protocol 1") << "Command47" << none << "03 00 00 00 01" << 60
                                             << QStringList{"CH_data16Bit= ", "MAV=---"};
    // Differs from the request above by function 04 instead of 03, and has its own reply kind and
    // field.
    QTest::newRow("Command46 AD protocol 2") << "Command46" << none << "04 00 00 00 01" << 61
                                             << QStringList{"CH_data16BitX2= ", "MAV=---"};

    // Writes: the inputs stay as typed, nothing is blanked.
    QTest::newRow("Command21 258")
        << "Command21" << QStringList{"fhGPRSaddr=258"} << "06 00 01 01 02" << 0 << none;
    // The high byte expected here is that of a division by 256 cut toward zero: -300 / 256 is -1,
    // so FF. The low byte of -300 is D4. Plain two's complement would give FE D4.
    QTest::newRow("Command21 -300 is FF D4")
        << "Command21" << QStringList{"fhGPRSaddr=-300"} << "06 00 01 FF D4" << 0 << none;
    // -255 / 256 is cut to 0, so the high byte is 00, and the low byte of -255 is 01.
    QTest::newRow("Command21 -255")
        << "Command21" << QStringList{"fhGPRSaddr=-255"} << "06 00 01 00 01" << 0 << none;
    // By the same rule -1 gives high byte 00 and low byte FF.
    QTest::newRow("Command21 -1") << "Command21" << QStringList{"fhGPRSaddr=-1"} << "06 00 01 00 FF"
                                  << 0 << none;
    // Typed numbers may pass 16 bits: 65536 / 256 is 256, whose low byte is 00, and the number's
    // own low byte is 00 as well.
    QTest::newRow("Command21 65536")
        << "Command21" << QStringList{"fhGPRSaddr=65536"} << "06 00 01 00 00" << 0 << none;
    // Spaces around the number are ignored, and a half goes to the even neighbour: 2.5 becomes 2,
    // while 3.5 in the next row becomes 4.
    QTest::newRow("Command21 2.5 halves to even")
        << "Command21" << QStringList{"fhGPRSaddr= 2.5 "} << "06 00 01 00 02" << 0 << none;
    QTest::newRow("Command21 3.5 halves to even")
        << "Command21" << QStringList{"fhGPRSaddr=3.5"} << "06 00 01 00 04" << 0 << none;
    QTest::newRow("Command21 int32 max")
        << "Command21" << QStringList{"fhGPRSaddr=2147483647"} << "06 00 01 FF FF" << 0 << none;
    // The lowest number accepted; the low byte and the byte above it are both zero.
    QTest::newRow("Command21 int32 min")
        << "Command21" << QStringList{"fhGPRSaddr=-2147483648"} << "06 00 01 00 00" << 0 << none;
    QTest::newRow("Command6 bt 7")
        << "Command6" << QStringList{"bt=7"} << "06 00 03 00 07" << 0 << none;
    QTest::newRow("Command6 bt 0")
        << "Command6" << QStringList{"bt=0"} << "06 00 03 00 00" << 0 << none;
    // Fields in tenths are written as ordinary signed registers: -0.5 is -5, which is FF FB.
    QTest::newRow("Command9 -0.5")
        << "Command9" << QStringList{"tadjust=-0.5"} << "06 00 04 FF FB" << 0 << none;
    QTest::newRow("Command9 12.7")
        << "Command9" << QStringList{"tadjust=12.7"} << "06 00 04 00 7F" << 0 << none;
    // 1.25 is 12.5 tenths, halfway, and goes to the even 12, which is 0C.
    QTest::newRow("Command9 1.25 halves to even")
        << "Command9" << QStringList{"tadjust=1.25"} << "06 00 04 00 0C" << 0 << none;
    QTest::newRow("Command9 -12.8")
        << "Command9" << QStringList{"tadjust=-12.8"} << "06 00 04 FF 80" << 0 << none;
    // The bound is the 16-bit register, not the -12.8 to 12.7 named in the field's caption: 3276.7
    // is 32767, or 7F FF.
    QTest::newRow("Command9 16-bit max")
        << "Command9" << QStringList{"tadjust=3276.7"} << "06 00 04 7F FF" << 0 << none;
    QTest::newRow("Command9 16-bit min")
        << "Command9" << QStringList{"tadjust=-3276.8"} << "06 00 04 80 00" << 0 << none;
    // The list index is translated to a sensor code before sending, so entry 15 goes out as 2C and
    // not as 0F.
    QTest::newRow("Command34 1~5V is 2C")
        << "Command34" << QStringList{"sensor_type=15"} << "06 00 07 00 2C" << 0 << none;
    QTest::newRow("Command34 PT100 is 00")
        << "Command34" << QStringList{"sensor_type=0"} << "06 00 07 00 00" << 0 << none;
    QTest::newRow("Command34 +4~+20MA is 42")
        << "Command34" << QStringList{"sensor_type=19"} << "06 00 07 00 42" << 0 << none;
    // Stop bits and parity send the list index itself, with no table in between.
    QTest::newRow("Command64 stop 2.0")
        << "Command64" << QStringList{"usart_stop=2"} << "06 00 08 00 02" << 0 << none;
    QTest::newRow("Command60 parity ODD")
        << "Command60" << QStringList{"usart_PS=1"} << "06 00 09 00 01" << 0 << none;
    // On and off are two buttons writing 1 and 0 to the same register, and neither reads a field
    // besides the station address.
    QTest::newRow("Command19 auto-send on") << "Command19" << none << "06 00 0A 00 01" << 0 << none;
    QTest::newRow("Command22 auto-send off")
        << "Command22" << none << "06 00 0A 00 00" << 0 << none;
    QTest::newRow("Command27 10") << "Command27" << QStringList{"SNEDTIME=10"} << "06 00 0B 00 0A"
                                  << 0 << none;
    // A plus sign and outer spaces are accepted: 300 is 01 2C.
    QTest::newRow("Command27 +300 with spaces")
        << "Command27" << QStringList{"SNEDTIME= +300 "} << "06 00 0B 01 2C" << 0 << none;
    // The index is sent, so the entry named protocol 1 goes out as 0 and protocol 2 as 1.
    QTest::newRow("Command3 protocol 1")
        << "Command3" << QStringList{"protocol=0"} << "06 00 0C 00 00" << 0 << none;
    QTest::newRow("Command3 protocol 2")
        << "Command3" << QStringList{"protocol=1"} << "06 00 0C 00 01" << 0 << none;
    // A Protocol built without keys uses 55 AA for the restart and A5 5A for the reset;
    // moduleKeysFromSettings covers other values.
    QTest::newRow("Command38 restart key") << "Command38" << none << "06 00 25 55 AA" << 0 << none;
    // The other writes await kind 0, whose echo shows nothing. The reset awaits kind 4, so that
    // its echo can be recognised and reported.
    QTest::newRow("Command25 reset key") << "Command25" << none << "06 01 09 A5 5A" << 4 << none;
    QTest::newRow("Command15 12.5 is 125")
        << "Command15" << QStringList{"Conversion_H=12.5"} << "06 00 3C 00 7D" << 0 << none;
    // The text is multiplied by ten before rounding: 13.5 is 135, or 87. Rounding first would give
    // 14 and then 140.
    QTest::newRow("Command15 13.5 is 135")
        << "Command15" << QStringList{"Conversion_H=13.5"} << "06 00 3C 00 87" << 0 << none;
    // -0.15 is -1.5 tenths, and the even neighbour is -2, or FF FE.
    QTest::newRow("Command15 -0.15 is -2")
        << "Command15" << QStringList{"Conversion_H=-0.15"} << "06 00 3C FF FE" << 0 << none;
    // Tenths of the text, like the upper limit: 12.5 is 125, not 120.
    QTest::newRow("Command17 12.5 is 125")
        << "Command17" << QStringList{"Conversion_L=12.5"} << "06 00 50 00 7D" << 0 << none;
    QTest::newRow("Command17 13.5 is 135")
        << "Command17" << QStringList{"Conversion_L=13.5"} << "06 00 50 00 87" << 0 << none;
    // -0.25 is -2.5 tenths, which also goes to the even -2, here upward. With the -0.15 row this
    // rules out rounding halves away from zero.
    QTest::newRow("Command17 -0.25 is -2")
        << "Command17" << QStringList{"Conversion_L=-0.25"} << "06 00 50 FF FE" << 0 << none;
    QTest::newRow("Command17 16-bit min")
        << "Command17" << QStringList{"Conversion_L=-3276.8"} << "06 00 50 80 00" << 0 << none;
}

void TestRequests::everyButton() {
    QFETCH(QString, button);
    QFETCH(QStringList, inputs);
    QFETCH(QString, request);
    QFETCH(int, pending);
    QFETCH(QStringList, changes);

    // 300 is 01 2C in hex and the address is a single byte, so 2C goes out.
    for (const auto& [station, addressByte] : {std::pair{"1", "01"}, std::pair{"300", "2C"}}) {
        MemoryPanel panel;
        fillWithOldValues(panel);
        apply(panel, inputs);
        // Set after the old values and the inputs, so that neither can replace the station.
        panel.setText("Slaveaddr", station);
        // The expected state is copied before the press, with the typed inputs in it, so a write
        // that altered its own input would fail.
        MemoryPanel::Controls want = panel.controls();
        apply(want, changes);

        Protocol protocol;
        // A preset outside the table shows that the press itself stored the kind, even where the
        // kind is 0.
        protocol.PendingReply = kt26::ReplyKind{kUntouched};
        const auto text = protocol.RunCommand(button.toStdString(), panel);

        QVERIFY(text.has_value());
        QCOMPARE(QString::fromStdString(*text), QString(addressByte) + ' ' + request);
        QCOMPARE(protocol.PendingReply, kt26::ReplyKind{pending});
        QCOMPARE(diff(panel.controls(), want), QString());
        QVERIFY(panel.messages().empty());
    }
}

void TestRequests::stationAddress_data() {
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("request");

    QTest::newRow("0 broadcast") << "0"
                                 << "00 04 00 00 00 01";
    QTest::newRow("1") << "1"
                       << "01 04 00 00 00 01";
    QTest::newRow("255") << "255"
                         << "FF 04 00 00 00 01";
    // 300 is 256 + 44, and 44 is 2C.
    QTest::newRow("300 low byte") << "300"
                                  << "2C 04 00 00 00 01";
    // The low byte of -1 is FF, so -1 and 255 address the same station.
    QTest::newRow("-1 two's complement") << "-1"
                                         << "FF 04 00 00 00 01";
    QTest::newRow("2.5 halves to even") << " 2.5 "
                                        << "02 04 00 00 00 01";
    QTest::newRow("3.5 halves to even") << "3.5"
                                        << "04 04 00 00 00 01";
    // 2147483647 is 7F FF FF FF, of which the last byte is sent.
    QTest::newRow("int32 max") << "2147483647"
                               << "FF 04 00 00 00 01";
    // The lowest number accepted is 80 00 00 00, so its last byte is 00, the same as for station
    // 0.
    QTest::newRow("int32 min") << "-2147483648"
                               << "00 04 00 00 00 01";
}

void TestRequests::stationAddress() {
    QFETCH(QString, station);
    QFETCH(QString, request);
    MemoryPanel panel;
    panel.setText("Slaveaddr", station.toStdString());
    Protocol protocol;
    // Command46 reads no input but the station, so the rest of the panel can stay as constructed.
    const auto text = protocol.RunCommand("Command46", panel);
    QVERIFY(text.has_value());
    QCOMPARE(QString::fromStdString(*text), request);
}

void TestRequests::moduleKeysFromSettings() {
    MemoryPanel panel;
    panel.setText("Slaveaddr", "1");
    // The first key is for the restart and the second for the reset. They differ from each other
    // and from the defaults, so swapped or ignored keys would show.
    Protocol protocol(ModuleKeys{0x1234, 0xBEEF});
    QCOMPARE(protocol.RunCommand("Command38", panel),
             std::optional<std::string>("01 06 00 25 12 34"));
    QCOMPARE(protocol.RunCommand("Command25", panel),
             std::optional<std::string>("01 06 01 09 BE EF"));
    // The reset still awaits kind 4 when its key is not the default.
    QCOMPARE(protocol.PendingReply, kt26::ReplyKind{4});
}

// Published frames: the request text with the CRC the window's send path adds.
void TestRequests::readFramesWithCrc() {
    MemoryPanel panel;
    panel.setText("Slaveaddr", "1");
    Protocol protocol;
    const std::pair<const char*, const char*> cases[] = {
        {"Command8", "01 03 00 0A 00 01 A4 08"},
        {"Command14", "01 03 00 3C 00 01 44 06"},
        {"Command16", "01 03 00 50 00 01 84 1B"},
    };
    for (const auto& [button, frame] : cases) {
        const auto text = protocol.RunCommand(button, panel);
        QVERIFY(text.has_value());
        // BuildFrame turns the request text into bytes and appends the CRC, low byte first. It can
        // fail, so the result is checked before it is used.
        const auto built = BuildFrame(*text);
        QVERIFY(built.has_value());
        // Comparing as text makes a mismatch readable in the test output.
        QCOMPARE(QString::fromStdString(GetHEXString(*built)), QString(frame));
    }
}

void TestRequests::badInput_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // The messages name a field by its caption on the window, not by its control name, so a
    // changed caption has to be changed here too.
    const QString address = integerMessage(QStringLiteral("站地址设置"));
    const QString interval = integerMessage(QStringLiteral("自动发送时间间隔（0.1S）"));
    const QString offset = tenthsMessage(QStringLiteral("偏移值设置(-12.8-12.7)"));
    const QString upper = tenthsMessage(QStringLiteral("物理量设置 上限"));
    const QString lower = tenthsMessage(QStringLiteral("物理量设置 下限"));

    // The station address is read by every button, reads included.
    QTest::newRow("station empty") << "Command8"
                                   << "Slaveaddr"
                                   << "" << kStationMessage;
    QTest::newRow("station spaces") << "Command8"
                                    << "Slaveaddr"
                                    << "   " << kStationMessage;
    QTest::newRow("station letters") << "Command20"
                                     << "Slaveaddr"
                                     << "abc" << kStationMessage;
    // Hex is refused in number fields, although module key text accepts it.
    QTest::newRow("station hex") << "Command20"
                                 << "Slaveaddr"
                                 << "0x10" << kStationMessage;
    // The decimal sign is a point; a comma is refused rather than read as 1 or 15.
    QTest::newRow("station comma") << "Command18"
                                   << "Slaveaddr"
                                   << "1,5" << kStationMessage;
    // Exponents are refused here and in the tenths fields below, so 1e3 does not count as 1000.
    QTest::newRow("station exponent") << "Command46"
                                      << "Slaveaddr"
                                      << "1e3" << kStationMessage;
    QTest::newRow("station full-width digits") << "Command47"
                                               << "Slaveaddr"
                                               << "１２" << kStationMessage;
    QTest::newRow("station two signs") << "Command36"
                                       << "Slaveaddr"
                                       << "--1" << kStationMessage;
    QTest::newRow("station two points") << "Command36"
                                        << "Slaveaddr"
                                        << "1.2.3" << kStationMessage;
    QTest::newRow("station int32 max + 1") << "Command35"
                                           << "Slaveaddr"
                                           << "2147483648" << kStationMessage;
    // The range is checked after rounding: 2147483647.5 is below the limit plus one, but the half
    // goes to the even 2147483648, which is too large.
    QTest::newRow("station rounds past int32") << "Command35"
                                               << "Slaveaddr"
                                               << "2147483647.5" << kStationMessage;
    QTest::newRow("station int32 min - 1") << "Command25"
                                           << "Slaveaddr"
                                           << "-2147483649" << kStationMessage;
    // Twenty digits do not fit a 64-bit integer either, and must still end in the same message.
    QTest::newRow("station huge") << "Command38"
                                  << "Slaveaddr"
                                  << "99999999999999999999" << kStationMessage;
    // An input is checked before a selection: bt has no entry here, yet the text is named.
    QTest::newRow("station before selection") << "Command6"
                                              << "Slaveaddr"
                                              << "x" << kStationMessage;

    QTest::newRow("address empty") << "Command21"
                                   << "fhGPRSaddr"
                                   << "" << address;
    // Command20 leaves a single space in this field until its answer arrives. Pressing the set
    // button in that state must be refused, not send a 0.
    QTest::newRow("address blank from a read") << "Command21"
                                               << "fhGPRSaddr"
                                               << " " << address;
    QTest::newRow("address letters") << "Command21"
                                     << "fhGPRSaddr"
                                     << "12a" << address;
    QTest::newRow("address comma") << "Command21"
                                   << "fhGPRSaddr"
                                   << "1,0" << address;
    QTest::newRow("address exponent") << "Command21"
                                      << "fhGPRSaddr"
                                      << "1E2" << address;
    // The low 32 bits of this number are zero, so a parser that wrapped around would send address
    // 0.
    QTest::newRow("address 2^32") << "Command21"
                                  << "fhGPRSaddr"
                                  << "4294967296" << address;
    QTest::newRow("interval empty") << "Command27"
                                    << "SNEDTIME"
                                    << "" << interval;
    QTest::newRow("interval word") << "Command27"
                                   << "SNEDTIME"
                                   << "ten" << interval;
    QTest::newRow("offset empty") << "Command9"
                                  << "tadjust"
                                  << "" << offset;
    QTest::newRow("offset comma") << "Command9"
                                  << "tadjust"
                                  << "-0,5" << offset;
    QTest::newRow("offset exponent") << "Command9"
                                     << "tadjust"
                                     << "1e1" << offset;
    // 3276.8 is 32768 tenths, one too many, while -3276.8 is accepted by Command9 above.
    QTest::newRow("offset past 16 bits") << "Command9"
                                         << "tadjust"
                                         << "3276.8" << offset;
    // 32767.5 tenths goes to the even 32768 and is then refused, so here too rounding comes before
    // the range check.
    QTest::newRow("offset rounds past 16 bits") << "Command9"
                                                << "tadjust"
                                                << "3276.75" << offset;
    // -32769 tenths, one below the lowest register value.
    QTest::newRow("offset negative past 16 bits") << "Command9"
                                                  << "tadjust"
                                                  << "-3276.9" << offset;
    QTest::newRow("upper huge") << "Command15"
                                << "Conversion_H"
                                << "99999" << upper;
    // The single space is what Command14 leaves while it waits for the upper limit.
    QTest::newRow("upper blank from a read") << "Command15"
                                             << "Conversion_H"
                                             << " " << upper;
    // -4000 is -40000 tenths; cut to 16 bits it would turn into a positive 25536.
    QTest::newRow("lower negative past 16 bits") << "Command17"
                                                 << "Conversion_L"
                                                 << "-4000" << lower;
    QTest::newRow("lower letter") << "Command17"
                                  << "Conversion_L"
                                  << "x" << lower;
}

void TestRequests::badInput() {
    QFETCH(QString, button);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, message);

    MemoryPanel panel;
    fillWithOldValues(panel);
    // Needed for the Command6 row, which has a bad station and no selection at once; the other
    // rows do not use this list.
    panel.setListIndex("bt", -1);
    // Comes after fillWithOldValues, which would otherwise overwrite the bad text.
    panel.setText(control.toStdString(), text.toStdString());
    // Taken after the bad text is in place, so the comparison below also shows that the text is
    // left for the user to correct.
    const MemoryPanel::Controls before = panel.controls();
    Protocol protocol;
    protocol.PendingReply = kt26::ReplyKind{kUntouched};

    QCOMPARE(protocol.RunCommand(button.toStdString(), panel), std::nullopt);

    QCOMPARE(protocol.PendingReply, kt26::ReplyKind{kUntouched});
    QCOMPARE(diff(panel.controls(), before), QString());
    // A failed QCOMPARE ends the test here, so front() below is not called on an empty list.
    QCOMPARE(panel.messages().size(), 1U);
    QCOMPARE(QString::fromStdString(panel.messages().front().text), message);
    QCOMPARE(panel.messages().front().icon, PanelIcon::None);
    QCOMPARE(panel.messages().front().caption, std::string());
}

void TestRequests::refusedWithoutSelection_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("list");

    // These are the five buttons that send a list selection. A further one needs a row here.
    QTest::newRow("Command6 bt") << "Command6"
                                 << "bt";
    QTest::newRow("Command34 sensor_type") << "Command34"
                                           << "sensor_type";
    QTest::newRow("Command64 usart_stop") << "Command64"
                                          << "usart_stop";
    QTest::newRow("Command60 usart_PS") << "Command60"
                                        << "usart_PS";
    // Would otherwise write 00 FF, a protocol index that does not exist.
    QTest::newRow("Command3 protocol") << "Command3"
                                       << "protocol";
}

void TestRequests::refusedWithoutSelection() {
    QFETCH(QString, button);
    QFETCH(QString, list);

    MemoryPanel panel;
    fillWithOldValues(panel);
    // The one list the button uses is cleared and the others keep their entries, so the refusal
    // must come from this list.
    panel.setListIndex(list.toStdString(), -1);
    const MemoryPanel::Controls before = panel.controls();
    Protocol protocol;
    protocol.PendingReply = kt26::ReplyKind{kUntouched};

    QCOMPARE(protocol.RunCommand(button.toStdString(), panel), std::nullopt);

    QCOMPARE(protocol.PendingReply, kt26::ReplyKind{kUntouched});
    QCOMPARE(diff(panel.controls(), before), QString());
    // The message text ends with CR LF, which is part of the comparison, and there is exactly one
    // message.
    const std::vector<MemoryPanel::Message> want{{"请先选择\r\n", PanelIcon::None, ""}};
    QVERIFY(panel.messages() == want);
}

void TestRequests::unknownButtonDoesNothing() {
    MemoryPanel panel;
    const MemoryPanel::Controls before = panel.controls();
    Protocol protocol;
    protocol.PendingReply = kt26::ReplyKind{kUntouched};
    // An unknown name gives an empty result like a refused press, but without a message.
    QCOMPARE(protocol.RunCommand("Command99", panel), std::nullopt);
    QCOMPARE(protocol.PendingReply, kt26::ReplyKind{kUntouched});
    QVERIFY(panel.controls() == before);
    QVERIFY(panel.messages().empty());
}

void TestRequests::sensorTable() {
    // The position in this array is the list index and the value is the code sent to the module.
    // The codes have gaps, for example from 01 to 10, so neither can be computed from the other by
    // a fixed offset.
    const std::uint8_t codes[20] = {0x00, 0x01, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                    0x20, 0x22, 0x26, 0x28, 0x2A, 0x2C, 0x2D, 0x2F, 0x40, 0x42};
    for (int i = 0; i < 20; ++i) {
        // EE is not a code in the table, so a lookup that wrote nothing would show. The -7 below
        // does the same for the index.
        std::uint8_t code = 0xEE;
        ListIndex_to_type(static_cast<std::uint8_t>(i), code);
        QCOMPARE(code, codes[i]);
        int index = -7;
        // Going from index to code and back must end at the same index, which also needs the codes
        // to be free of duplicates.
        QVERIFY(type_to_ListIndex(codes[i], index));
        QCOMPARE(index, i);
    }
    // 20 is the first index past the table, and 255 is what -1, no selection, becomes as a byte.
    // Neither may touch the output.
    for (const std::uint8_t outside : {std::uint8_t{20}, std::uint8_t{255}}) {
        std::uint8_t code = 0xEE;
        ListIndex_to_type(outside, code);
        QCOMPARE(code, std::uint8_t{0xEE});
    }
    // 21 and 02 fall into gaps of the table and FF lies above it.
    for (const std::uint8_t unknown :
         {std::uint8_t{0x21}, std::uint8_t{0x02}, std::uint8_t{0xFF}}) {
        int index = -7;
        // An unknown code returns false and leaves the index as it was, so a caller that wants the
        // list cleared has to supply the -1 itself.
        QVERIFY(!type_to_ListIndex(unknown, index));
        QCOMPARE(index, -7);
    }
}

// Runs the slots with a core application and no window system, which is enough because the panel
// is a MemoryPanel.
QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
