// SPDX-License-Identifier: MIT
// The catalogue of module values by name: the same reply frames decoded by the catalogue and
// by the window's reply decoding give the same values; value texts parsed into the register
// value the window's set buttons write; requests and refusals.

#include "codec/frame.h"
#include "protocol/catalogue.h"
#include "protocol/modulelists.h"
#include "protocol/protocol.h"
#include "protocol/sensortable.h"
#include "testing/memorypanel.h"
#include "tests/protocol/panelfixture.h"

#include <QtTest>

using namespace kt26;
using kt26::test::bytesOf;
using kt26::test::fillWithOldValues;
using kt26::test::withCrc;

namespace {

// Looks an entry up for a test row. An unknown name ends the whole run through qFatal, with the
// name in the message, so a mistyped row can't go on to dereference a null pointer.
const catalogue::Entry& entry(const QString& name) {
    const catalogue::Entry* e = catalogue::Find(name.toStdString());
    if (e == nullptr) {
        qFatal("no catalogue entry %s", qPrintable(name));
    }
    return *e;
}

// A string_view need not end in a zero byte, so the length is passed along with the pointer when
// the QString is built.
template <std::size_t N> QStringList names(const std::array<std::string_view, N>& list) {
    QStringList out;
    for (const std::string_view name : list) {
        out << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    return out;
}

// The entries of a list of the window, as its layout fills it.
QStringList windowList(const QString& control) {
    // Positions matter here: the result is indexed with the window's list index, so the order must
    // stay that of the tables. A control not handled below gives an empty list, which windowValue
    // then shows as "(none)".
    QStringList out;
    if (control == "bt") {
        for (const ModuleRate& r : kModuleRates) {
            out << QString::number(r.rate);
        }
    } else if (control == "sensor_type") {
        for (const SensorType& t : kSensorTypes) {
            out << QString::fromUtf8(t.text.data(), static_cast<qsizetype>(t.text.size()));
        }
    } else if (control == "usart_stop") {
        out = names(kStopBitNames);
    } else if (control == "usart_PS") {
        out = names(kParityNames);
    } else if (control == "protocol") {
        out = names(kAutoSendProtocolNames);
    }
    return out;
}

// What the window shows in `control` after the reply: a text box's text, or the text of the
// selected entry of a list; "(none)" for no selection. The window's ID field keeps its
// decimal; every other text gives the hardware ID as 0x1234, so it is compared in that form.
QString windowValue(const MemoryPanel& panel, const QString& control) {
    const std::string name = control.toStdString();
    // The panel itself decides how a control is read: a name missing from its lists is taken as a
    // text box.
    if (panel.controls().lists.count(name) == 0) {
        const QString text = QString::fromStdString(panel.text(name));
        if (control == "random_ID") {
            // Turns the decimal in the box into the catalogue's form: "4660" becomes 0x1234 and
            // "253" becomes 0x00FD. Upper-casing and padding apply to the digits alone, before the
            // prefix is joined, so the x stays small.
            return "0x" + QString::number(text.toInt(), 16).toUpper().rightJustified(4, '0');
        }
        return text;
    }
    const int index = panel.listIndex(name);
    const QStringList entries = windowList(control);
    // No selection arrives as a negative index. The upper check also keeps an index beyond the
    // known entries from reading outside the list.
    if (index < 0 || index >= entries.size()) {
        return QStringLiteral("(none)");
    }
    return entries[index];
}

// Position of a sensor type in kSensorTypes, which is also its index in the window's list. The
// match is exact, case included, so a row's sensor column must be spelled as in the table; -1
// means not found.
int sensorIndex(const QString& text) {
    for (std::size_t i = 0; i < kSensorTypes.size(); ++i) {
        if (QString::fromStdString(std::string(kSensorTypes[i].text)) == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

// Qt Test runs the private slots and feeds each one that has a partner ending in _data with that
// partner's rows. The slots without a partner run once and carry their own data.
class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void sameValuesAsTheWindow_data();
    void sameValuesAsTheWindow();
    void unknownCodes_data();
    void unknownCodes();
    void rateCodeEight();
    void sameWritesAsTheWindow_data();
    void sameWritesAsTheWindow();
    void refusedTexts_data();
    void refusedTexts();
    void requests_data();
    void requests();
    void commandKeysFollowTheSettings();
    void everyEntryIsConsistent();
};

// Frames and expected texts are the worked examples of the reply decoding and the analog
// scaling; both decoders must show them, so neither can drift alone.
void TestCatalogue::sameValuesAsTheWindow_data() {
    // The column names and types are a contract with the QFETCH lines of the test, and their order
    // with the << chain in the row helper. A change to one has to be made in all three places.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");        // the window's PendingReply for the same read
    QTest::addColumn<QString>("control"); // where the window shows it
    QTest::addColumn<QString>("sensor");  // current sensor type, for AD readings
    QTest::addColumn<QString>("data");    // reply without its CRC
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scaled"); // MAV, or "" when the type has no reading
    QTest::addColumn<QString>("status");

    // Names the row after the entry and its frame, so a failure shows the bytes at once. The texts
    // go through fromUtf8 because some of them are Chinese.
    auto row = [](const char* name, int kind, const char* control, const char* sensor,
                  const char* data, const char* text, const char* scaled, const char* status) {
        QTest::newRow(qPrintable(QString(name) + " " + data))
            << name << kind << control << sensor << data << QString::fromUtf8(text)
            << QString::fromUtf8(scaled) << status;
    };
    // Temperatures are signed tenths: 00 FD is 253, shown as 25.3, and FF FB is -5, shown as -0.5.
    // The pattern F8 00 must come out as a sensor error and not as -204.8.
    row("temperature", 2, "TC", "", "01 03 02 00 FD", "25.3", "", "ok");
    row("temperature", 2, "TC", "", "01 03 02 F8 00", "错误", "", "sensor_error");
    row("temperature", 2, "TC", "", "01 03 02 FF FB", "-0.5", "", "ok");
    // Whole values lose their decimal: 00 FA is 250 tenths and reads "25", not "25.0".
    row("module_temperature", 3, "Module_T", "", "01 03 02 00 FA", "25", "", "ok");
    row("offset", 31, "tadjust", "", "01 03 02 FF FB", "-0.5", "", "ok");
    row("station_address", 9, "fhGPRSaddr", "", "01 03 02 01 02", "258", "", "ok");
    // The whole register: 300 reads as 300, not as its low byte 44.
    row("auto_send_interval", 7, "SNEDTIME", "", "01 03 02 01 2C", "300", "", "ok");
    row("hardware_id", 8, "random_ID", "", "01 03 02 12 34", "0x1234", "", "ok");
    row("hardware_id", 8, "random_ID", "", "01 03 02 00 FD", "0x00FD", "", "ok");
    // The limits are signed tenths as well: 03 E8 is 1000, so 100, and FF 83 is -125, so -12.5.
    row("upper_limit", 14, "Conversion_H", "", "01 03 02 03 E8", "100", "", "ok");
    row("lower_limit", 15, "Conversion_L", "", "01 03 02 FF 83", "-12.5", "", "ok");
    // Sensor codes are not list positions: 2C is the code of the entry at index 15. The other
    // lists use the index itself as the code.
    row("sensor_type", 36, "sensor_type", "", "01 03 02 00 2C", "1~5V", "", "ok");
    row("sensor_type", 36, "sensor_type", "", "01 03 02 00 42", "+4~+20MA", "", "ok");
    row("stop_bits", 50, "usart_stop", "", "01 03 02 00 02", "2.0", "", "ok");
    row("parity", 51, "usart_PS", "", "01 03 02 00 01", "ODD", "", "ok");
    row("baud_rate", 10, "bt", "", "01 03 02 00 05", "9600", "", "ok");
    row("baud_rate", 10, "bt", "", "01 03 02 00 0B", "115200", "", "ok");
    row("auto_send_protocol", 6, "protocol", "", "01 03 02 00 01", "协议2", "", "ok");
    // The window reads a list from the register's low byte.
    row("parity", 51, "usart_PS", "", "01 03 02 01 02", "EVEN", "", "ok");
    row("sensor_type", 36, "sensor_type", "", "01 03 02 01 42", "+4~+20MA", "", "ok");
    // AD rows check two results, the raw count and the scaled value in MAV. For +4~+20MA a count
    // of 20000 gives 20.000mA and a count of 0 gives 4.000mA, the bottom of the range.
    row("ch1_ad", 37, "ADCH1", "+4~+20MA", "01 03 02 4E 20", "20000", "20.000mA", "ok");
    row("ch1_ad", 37, "ADCH1", "+4~+20MA", "01 03 02 00 00", "0", "4.000mA", "ok");
    // FF F0 and FF FF are fault marks, not counts. The value text turns into the error word and
    // the scaled text names the fault, open circuit for the first and short circuit for the
    // second.
    row("ch1_ad", 37, "ADCH1", "+4~+20MA", "01 03 02 FF F0", "错误", "开路", "open_circuit");
    row("ch1_ad", 37, "ADCH1", "1~5V", "01 03 02 FF FF", "错误", "短路", "short_circuit");
    // The step depends on the sensor type: 2468 is 24.68mV here, in hundredths. The same count
    // under K has no scaled text, so MAV must be left alone.
    row("ch1_ad", 37, "ADCH1", "0~+100mV", "01 03 02 09 A4", "2468", "24.68mV", "ok");
    row("ch1_ad", 37, "ADCH1", "K", "01 03 02 09 A4", "2468", "", "ok");
    // EA 61 is 60001, or 6.0001V, just past the limit. The scaled text still shows the measured
    // voltage while the value text turns into the error word.
    row("ch1_ad", 37, "ADCH1", "0~5V", "01 03 02 EA 61", "错误", "6.0001V", "over_limit");
    // The 32-bit reply carries four data bytes. 00 04 93 E0 is 300000 and is still accepted as
    // 300.000V; one count more is over the limit, so the two rows pin the exact edge.
    row("ch1_ad32", 37, "ADCH1", "0~10V", "01 03 04 00 04 93 E0", "300000", "300.000V", "ok");
    row("ch1_ad32", 37, "ADCH1", "0~10V", "01 03 04 00 04 93 E1", "错误", "300.001V", "over_limit");
    // Protocol 1 scales both ways around the middle: count 32767 is zero, 65535 the positive end
    // and 0 the negative end, even for types whose name starts at 0.
    row("ad_protocol1", 60, "CH_data16Bit", "0~5V", "01 03 02 7F FF", "32767", "0.000V", "ok");
    row("ad_protocol1", 60, "CH_data16Bit", "0~5V", "01 03 02 FF FF", "65535", "5.000V", "ok");
    row("ad_protocol1", 60, "CH_data16Bit", "0~5V", "01 03 02 00 00", "0", "-5.000V", "ok");
    row("ad_protocol1", 60, "CH_data16Bit", "0~+20MA", "01 03 02 FF FF", "65535", "20.000mA", "ok");
    row("ad_protocol1", 60, "CH_data16Bit", "0~+20MA", "01 03 02 00 00", "0", "-20.000mA", "ok");
    // A value just off the middle checks slope and rounding: 34815 is 2048 counts above 32767, a
    // sixteenth of the 1V range, so 0.0625V, shown as 0.063V.
    row("ad_protocol1", 60, "CH_data16Bit", "0~1V", "01 03 02 87 FF", "34815", "0.063V", "ok");
    // Protocol 2 runs from zero upwards: the count 0 that meant -5.000V in protocol 1 is 0.000V
    // here. Its replies also carry function code 04 instead of 03.
    row("ad_protocol2", 61, "CH_data16BitX2", "0~5V", "01 04 02 FF FF", "65535", "5.000V", "ok");
    row("ad_protocol2", 61, "CH_data16BitX2", "0~5V", "01 04 02 00 00", "0", "0.000V", "ok");

    // Every entry of every list, with a high byte of 00, 01 and FF.
    struct List {
        const char* name;
        int kind;
        const char* control;
    };
    // The rows come from the same tables as the window's lists, so an entry added to a table is
    // tested without a new row. The kind numbers must match the ones used in the rows above.
    for (const List& l : {List{"baud_rate", 10, "bt"}, List{"stop_bits", 50, "usart_stop"},
                          List{"parity", 51, "usart_PS"}, List{"sensor_type", 36, "sensor_type"},
                          List{"auto_send_protocol", 6, "protocol"}}) {
        const QStringList entries = windowList(l.control);
        for (int i = 0; i < entries.size(); ++i) {
            if (QString(l.control) == "bt" && i == 8) {
                continue; // 43000, which the window shows as 9600: rateCodeEight
            }
            // The frame needs the code, not the position: index 15 of the sensor list is sent as
            // 2C, while index 11 of the rates is sent as 0B.
            const int code = QString(l.control) == "sensor_type"
                                 ? kSensorTypes[static_cast<std::size_t>(i)].code
                                 : i;
            const QString shown = entries[i];
            for (const int high : {0x00, 0x01, 0xFF}) {
                // Pads both bytes to two hex digits and upper-cases them, so generated rows are
                // named in the same style as the handwritten ones: code 11 with high byte 1 gives
                // "01 03 02 01 0B".
                const QString data = QString("01 03 02 %1 %2")
                                         .arg(high, 2, 16, QChar('0'))
                                         .arg(code, 2, 16, QChar('0'))
                                         .toUpper();
                // The shown text is passed as UTF-8 because the row helper decodes it as UTF-8; a
                // local 8-bit conversion could spoil the Chinese protocol names.
                row(l.name, l.kind, l.control, "", qPrintable(data), shown.toUtf8().constData(), "",
                    "ok");
            }
        }
    }
}

// Runs one reply through both decoders. The catalogue is called directly with the sensor code,
// while the window's Protocol works on a MemoryPanel whose controls are read back afterwards; both
// results are compared with the same expected texts.
void TestCatalogue::sameValuesAsTheWindow() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, control);
    QFETCH(QString, sensor);
    QFETCH(QString, data);
    QFETCH(QString, text);
    QFETCH(QString, scaled);
    QFETCH(QString, status);
    const catalogue::Entry& e = entry(name);
    const ByteFrame frame = withCrc(data);
    // Checks the predicted reply length against a real frame, CRC included: 7 bytes for one
    // register and 9 for two.
    QCOMPARE(frame.size(), catalogue::ReadReplyLength(e));

    // The catalogue takes the sensor type as a code, whereas the window finds it through its list
    // index, so the index is translated here. Rows without a sensor pass no code at all.
    std::optional<std::uint8_t> code;
    if (!sensor.isEmpty()) {
        std::uint8_t c = 0xFF;
        ListIndex_to_type(static_cast<std::uint8_t>(sensorIndex(sensor)), c);
        code = c;
    }
    const catalogue::Reading r = catalogue::Decode(e, catalogue::RawOfReply(e, frame), code);
    QCOMPARE(QString::fromStdString(r.text), text);
    // A missing scaled value counts as the empty string, which is how the rows write "no reading".
    QCOMPARE(QString::fromStdString(r.scaled.value_or("")), scaled);
    QCOMPARE(QString::fromStdString(std::string(catalogue::StatusName(r.status))), status);

    MemoryPanel panel;
    // Old values go in first, so that a reply which changes nothing doesn't pass for a decoded
    // one. The dashes put into MAV do the same for the scaled text: they must survive when the row
    // expects no reading.
    fillWithOldValues(panel);
    panel.setText("MAV", "---");
    panel.setListIndex("sensor_type", sensor.isEmpty() ? -1 : sensorIndex(sensor));
    // ch1_ad and ch1_ad32 share reply kind 37. The checkbox tells the window which of the two
    // widths to expect, so it has to follow the entry's register count before the reply is
    // processed.
    panel.setChecked("AD_High", e.count == 2);
    Protocol window;
    // A reply doesn't say which register it came from, so the pending kind has to be set before
    // ProcessReply. With the wrong kind the same bytes would be decoded as another value.
    window.PendingReply = static_cast<ReplyKind>(kind);
    QVERIFY(window.ProcessReply(frame, panel).accepted);
    QCOMPARE(windowValue(panel, control), text);
    QCOMPARE(QString::fromStdString(panel.text("MAV")), scaled.isEmpty() ? "---" : scaled);
}

// Codes outside a list (in the register's low byte): the window selects no entry (or leaves its
// list alone), the catalogue names the code; neither shows a guessed name.
void TestCatalogue::unknownCodes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    // What the window's list shows after the reply, which differs from the catalogue's text in
    // these rows.
    QTest::addColumn<QString>("window");
    // 21 is not a code in the sensor table. Here the window clears its selection, unlike the lists
    // in the rows below, which keep the old entry.
    QTest::newRow("sensor_type 01 03 02 00 21") << "sensor_type" << 36 << "sensor_type"
                                                << "01 03 02 00 21"
                                                << "0x0021"
                                                << "unknown_code"
                                                << "(none)";
    QTest::newRow("stop_bits 01 03 02 00 05") << "stop_bits" << 50 << "usart_stop"
                                              << "01 03 02 00 05"
                                              << "0x0005"
                                              << "unknown_code"
                                              << "1.5"; // the list keeps what it had
    // The same unknown code with a high byte of 01. The catalogue's text is still 0x0005, which
    // shows that the high byte is dropped before the code is named.
    QTest::newRow("stop_bits 01 03 02 01 05") << "stop_bits" << 50 << "usart_stop"
                                              << "01 03 02 01 05"
                                              << "0x0005"
                                              << "unknown_code"
                                              << "1.5";
    // 0C is 12, one past 0B, the code of 115200, so this row checks the upper edge of the rate
    // list.
    QTest::newRow("baud_rate 01 03 02 00 0C") << "baud_rate" << 10 << "bt"
                                              << "01 03 02 00 0C"
                                              << "0x000C"
                                              << "unknown_code"
                                              << "600"; // the list keeps what it had
}

void TestCatalogue::unknownCodes() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, control);
    QFETCH(QString, data);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(QString, window);
    const catalogue::Entry& e = entry(name);
    const ByteFrame frame = withCrc(data);
    const catalogue::Reading r = catalogue::Decode(e, catalogue::RawOfReply(e, frame));
    QCOMPARE(QString::fromStdString(r.text), text);
    QCOMPARE(QString::fromStdString(std::string(catalogue::StatusName(r.status))), status);
    // An unknown code must not carry a number, or a caller could take the code for a real value.
    QVERIFY(!r.number.has_value());

    MemoryPanel panel;
    // The expected "1.5" and "600" come from these old values. If the helper's values change, the
    // window column of the rows has to change with them.
    fillWithOldValues(panel);
    Protocol protocol;
    protocol.PendingReply = static_cast<ReplyKind>(kind);
    QVERIFY(protocol.ProcessReply(frame, panel).accepted);
    QCOMPARE(windowValue(panel, control), window);
}

// Rate code 8: the module is at 43000, which the catalogue says; the window's bt list turns
// the entry into 9600, as the operator could not pick 43000 either.
void TestCatalogue::rateCodeEight() {
    const catalogue::Entry& e = entry("baud_rate");
    // The high byte varies as in the generated rows, since the special case has to be recognised
    // from the low byte alone.
    for (const char* data : {"01 03 02 00 08", "01 03 02 01 08", "01 03 02 FF 08"}) {
        const ByteFrame frame = withCrc(data);
        const catalogue::Reading r = catalogue::Decode(e, catalogue::RawOfReply(e, frame));
        QCOMPARE(QString::fromStdString(r.text), QString("43000"));
        QCOMPARE(QString::fromStdString(std::string(catalogue::StatusName(r.status))),
                 QString("ok"));

        MemoryPanel panel;
        fillWithOldValues(panel);
        Protocol protocol;
        // The same reply kind that the baud_rate rows use.
        protocol.PendingReply = static_cast<ReplyKind>(10);
        QVERIFY(protocol.ProcessReply(frame, panel).accepted);
        QCOMPARE(windowValue(panel, "bt"), QString("9600"));
    }
}

// A value typed for the catalogue and the same text typed into the window's field give the
// same frame on the wire.
void TestCatalogue::sameWritesAsTheWindow_data() {
    // Each row pairs a text for the catalogue with the window's button and field for the same
    // setting. The field column has three forms: a text box name, "list=index", or empty for a
    // button that needs no input.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field"); // a text box, or a list with the index to select
    QTest::addColumn<QString>("frame"); // request without its CRC
    // The text is sent as tenths in two's complement: -0.5 is -5, written FF FB.
    QTest::newRow("01 06 00 04 FF FB") << "offset"
                                       << "-0.5"
                                       << "Command9"
                                       << "tadjust"
                                       << "01 06 00 04 FF FB";
    // Upper end of the offset: 12.7 is 127, or 00 7F. The lower end, -12.8, is -128 and fills the
    // high byte with FF to give FF 80.
    QTest::newRow("01 06 00 04 00 7F") << "offset"
                                       << "12.7"
                                       << "Command9"
                                       << "tadjust"
                                       << "01 06 00 04 00 7F";
    // A trailing zero is not an extra decimal: 1.20 is exactly 12 tenths and is accepted. 12.70
    // further down checks the same at the edge of the range.
    QTest::newRow("01 06 00 04 00 0C") << "offset"
                                       << "1.20"
                                       << "Command9"
                                       << "tadjust"
                                       << "01 06 00 04 00 0C";
    QTest::newRow("01 06 00 04 FF 80") << "offset"
                                       << "-12.8"
                                       << "Command9"
                                       << "tadjust"
                                       << "01 06 00 04 FF 80";
    QTest::newRow("01 06 00 04 00 7F 12.70") << "offset"
                                             << "12.70"
                                             << "Command9"
                                             << "tadjust"
                                             << "01 06 00 04 00 7F";
    QTest::newRow("01 06 00 3C 00 7D") << "upper_limit"
                                       << "12.5"
                                       << "Command15"
                                       << "Conversion_H"
                                       << "01 06 00 3C 00 7D";
    // Tenths of the text, as the window writes it, not the text rounded first (00 78).
    QTest::newRow("01 06 00 50 00 7D") << "lower_limit"
                                       << "12.5"
                                       << "Command17"
                                       << "Conversion_L"
                                       << "01 06 00 50 00 7D";
    QTest::newRow("01 06 00 50 00 87") << "lower_limit"
                                       << "13.5"
                                       << "Command17"
                                       << "Conversion_L"
                                       << "01 06 00 50 00 87";
    QTest::newRow("01 06 00 50 FF 9C") << "lower_limit"
                                       << "-10"
                                       << "Command17"
                                       << "Conversion_L"
                                       << "01 06 00 50 FF 9C";
    // The interval is a plain whole number, so 10 is written as 00 0A and not as 100 tenths.
    QTest::newRow("01 06 00 0B 00 0A") << "auto_send_interval"
                                       << "10"
                                       << "Command27"
                                       << "SNEDTIME"
                                       << "01 06 00 0B 00 0A";
    QTest::newRow("01 06 00 01 00 11") << "station_address"
                                       << "17"
                                       << "Command21"
                                       << "fhGPRSaddr"
                                       << "01 06 00 01 00 11";
    // The small v is deliberate input: choice texts match without regard to case. The window side
    // selects index 15, and both must end up at code 2C.
    QTest::newRow("01 06 00 07 00 2C") << "sensor_type"
                                       << "1~5v"
                                       << "Command34"
                                       << "sensor_type=15"
                                       << "01 06 00 07 00 2C";
    QTest::newRow("01 06 00 07 00 00") << "sensor_type"
                                       << "PT100"
                                       << "Command34"
                                       << "sensor_type=0"
                                       << "01 06 00 07 00 00";
    QTest::newRow("01 06 00 03 00 0B") << "baud_rate"
                                       << "115200"
                                       << "Command6"
                                       << "bt=11"
                                       << "01 06 00 03 00 0B";
    QTest::newRow("01 06 00 08 00 02") << "stop_bits"
                                       << "2.0"
                                       << "Command64"
                                       << "usart_stop=2"
                                       << "01 06 00 08 00 02";
    // The command line's older spellings still read.
    QTest::newRow("01 06 00 08 00 02 as 2") << "stop_bits"
                                            << "2"
                                            << "Command64"
                                            << "usart_stop=2"
                                            << "01 06 00 08 00 02";
    QTest::newRow("01 06 00 09 00 02") << "parity"
                                       << "EVEN"
                                       << "Command60"
                                       << "usart_PS=2"
                                       << "01 06 00 09 00 02";
    QTest::newRow("01 06 00 09 00 02 as even") << "parity"
                                               << "even"
                                               << "Command60"
                                               << "usart_PS=2"
                                               << "01 06 00 09 00 02";
    QTest::newRow("01 06 00 0C 00 01") << "auto_send_protocol"
                                       << "协议2"
                                       << "Command3"
                                       << "protocol=1"
                                       << "01 06 00 0C 00 01";
    QTest::newRow("01 06 00 0C 00 01 as protocol2") << "auto_send_protocol"
                                                    << "protocol2"
                                                    << "Command3"
                                                    << "protocol=1"
                                                    << "01 06 00 0C 00 01";
    // Switching automatic sending on and off takes two different buttons in the window but a
    // single catalogue entry with the texts "on" and "off".
    QTest::newRow("01 06 00 0A 00 01") << "auto_send"
                                       << "on"
                                       << "Command19"
                                       << ""
                                       << "01 06 00 0A 00 01";
    QTest::newRow("01 06 00 0A 00 00") << "auto_send"
                                       << "off"
                                       << "Command22"
                                       << ""
                                       << "01 06 00 0A 00 00";
}

void TestCatalogue::sameWritesAsTheWindow() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, frame);
    const catalogue::Entry& e = entry(name);
    const catalogue::Parsed parsed = catalogue::ParseValue(e, text.toStdString());
    // A failed check leaves the test function here, with the parser's own message, so the value
    // below is read only when there is one.
    QVERIFY2(parsed.value.has_value(), parsed.error.c_str());
    QCOMPARE(catalogue::WriteRequest(e, 1, *parsed.value), withCrc(frame));

    MemoryPanel panel;
    fillWithOldValues(panel);
    // An equals sign marks a list selection such as "bt=11". Otherwise the row's text goes into
    // the box just as it was given to the catalogue, so both sides parse the same input.
    if (field.contains('=')) {
        kt26::test::apply(panel, {field});
    } else if (!field.isEmpty()) {
        panel.setText(field.toStdString(), text.toStdString());
    }
    Protocol protocol;
    const auto request = protocol.RunCommand(button.toStdString(), panel);
    QVERIFY(request.has_value());
    // BuildFrame returns an optional, so the expected frame is wrapped too; a request that can't
    // be built then fails the comparison.
    QCOMPARE(BuildFrame(*request), std::optional<ByteFrame>(withCrc(frame)));
}

void TestCatalogue::refusedTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // One step past the top: 12.8 would be 128 tenths, while the highest allowed is 127.
    QTest::newRow("offset 12.8") << "offset"
                                 << "12.8"
                                 << "offset: \"12.8\" is out of range; allowed -12.8 to 12.7";
    QTest::newRow("offset 1,5") << "offset"
                                << "1,5"
                                << "offset: \"1,5\" is not a number; allowed -12.8 to 12.7";
    // The limit's range is what a signed 16-bit register holds in tenths, -32768 to 32767. 3276.75
    // has too many decimals as well, but the range is reported first.
    QTest::newRow("upper 3276.75") << "upper_limit"
                                   << "3276.75"
                                   << "upper_limit: \"3276.75\" is out of range; allowed -3276.8 "
                                      "to 3276.7";
    QTest::newRow("station 0") << "station_address"
                               << "0"
                               << "station_address: \"0\" is out of range; allowed 1 to 247";
    QTest::newRow("station 1.5") << "station_address"
                                 << "1.5"
                                 << "station_address: \"1.5\" is not a whole number; allowed 1 "
                                    "to 247";
    // A minus sign makes the text "not a whole number" here, while 65536, which is made of digits
    // only, is reported as out of range.
    QTest::newRow("interval -1") << "auto_send_interval"
                                 << "-1"
                                 << "auto_send_interval: \"-1\" is not a whole number; allowed "
                                    "1 to 65535";
    QTest::newRow("interval 65536") << "auto_send_interval"
                                    << "65536"
                                    << "auto_send_interval: \"65536\" is out of range; allowed "
                                       "1 to 65535";
    // The message lists the choices in table order, so adding, renaming or moving a sensor type
    // changes this expected text.
    QTest::newRow("sensor K2") << "sensor_type"
                               << "K2"
                               << "sensor_type: \"K2\" is not one of PT100, PT1000, K, J, R, S, "
                                  "T, E, B, N, 0~15MV, 0~+100mV, 0~1V, 0~2V, 0~5V, 1~5V, 0~10V, "
                                  "2~10V, 0~+20MA, +4~+20MA";
    QTest::newRow("baud 43000") << "baud_rate"
                                << "43000"
                                << "baud_rate: \"43000\" can be read but not set: the PC side "
                                   "cannot use it";
    QTest::newRow("parity mark") << "parity"
                                 << "mark"
                                 << "parity: \"mark\" is not one of NONE, ODD, EVEN";
    // Exact values only: the module keeps tenths, and the range holds for the value as given.
    QTest::newRow("offset 1.25") << "offset"
                                 << "1.25"
                                 << "offset: 1.25 has more decimals than the module keeps (0.1)";
    QTest::newRow("offset -0.05") << "offset"
                                  << "-0.05"
                                  << "offset: -0.05 has more decimals than the module keeps (0.1)";
    // 12.75 breaks both rules, too large and too fine, and must be reported as out of range.
    // Rounding it to 12.7 first would hide that. -12.85 does the same at the lower end.
    QTest::newRow("offset 12.75") << "offset"
                                  << "12.75"
                                  << "offset: \"12.75\" is out of range; allowed -12.8 to 12.7";
    QTest::newRow("offset -12.85") << "offset"
                                   << "-12.85"
                                   << "offset: \"-12.85\" is out of range; allowed -12.8 to 12.7";
    QTest::newRow("offset 12.701") << "offset"
                                   << "12.701"
                                   << "offset: \"12.701\" is out of range; allowed -12.8 to 12.7";
    QTest::newRow("lower 10.001") << "lower_limit"
                                  << "10.001"
                                  << "lower_limit: 10.001 has more decimals than the module keeps "
                                     "(0.1)";
    // The entry is refused for being read-only although 20 would be a sensible temperature, so the
    // message says nothing about the value.
    QTest::newRow("temperature") << "temperature"
                                 << "20"
                                 << "temperature: cannot be set";
    QTest::newRow("hardware_id") << "hardware_id"
                                 << "1"
                                 << "hardware_id: cannot be set";
    // For empty input the message leaves out the quoted text, where the other refusals would show
    // an empty pair of quotes.
    QTest::newRow("empty") << "offset"
                           << ""
                           << "offset: is not a number; allowed -12.8 to 12.7";
}

void TestCatalogue::refusedTexts() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const catalogue::Parsed parsed = catalogue::ParseValue(entry(name), text.toStdString());
    QVERIFY(!parsed.value.has_value());
    // Compares the whole message, so its wording, quotes and range text are fixed by the rows.
    QCOMPARE(QString::fromStdString(parsed.error), error);
}

void TestCatalogue::requests_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("station");
    QTest::addColumn<QString>("frame");
    // Reply length in bytes: station, function, byte count, two per register and two for the CRC.
    // That gives 7 for one register and 9 for the two of ch1_ad32.
    QTest::addColumn<int>("replyLength");
    // Frames with their CRC as published for these requests.
    QTest::newRow("01 03 00 0A 00 01 A4 08")
        << "temperature" << 1 << "01 03 00 0A 00 01 A4 08" << 7;
    QTest::newRow("01 03 00 3C 00 01 44 06")
        << "upper_limit" << 1 << "01 03 00 3C 00 01 44 06" << 7;
    QTest::newRow("01 03 00 50 00 01 84 1B")
        << "lower_limit" << 1 << "01 03 00 50 00 01 84 1B" << 7;
    QTest::newRow("01 04 00 00 00 01 31 CA")
        << "ad_protocol2" << 1 << "01 04 00 00 00 01 31 CA" << 7;
    QTest::newRow("ch1_ad32") << "ch1_ad32" << 1 << "01 03 03 34 00 02" << 9;
    // The only row with another station, which shows that the address byte is taken from the
    // argument.
    QTest::newRow("ch1_ad") << "ch1_ad" << 2 << "02 03 01 90 00 01" << 7;
}

void TestCatalogue::requests() {
    QFETCH(QString, name);
    QFETCH(int, station);
    QFETCH(QString, frame);
    QFETCH(int, replyLength);
    const catalogue::Entry& e = entry(name);
    // Seven spaces mean eight bytes, so the row already contains its CRC and is taken as it
    // stands. The shorter rows have six bytes and get their CRC added. A published CRC is thus
    // compared literally instead of being recomputed.
    const ByteFrame want = frame.count(' ') == 7 ? bytesOf(frame) : withCrc(frame);
    QCOMPARE(catalogue::ReadRequest(e, static_cast<std::uint8_t>(station)), want);
    QCOMPARE(catalogue::ReadReplyLength(e), static_cast<std::size_t>(replyLength));
}

// Restart and reset are writes whose value is a key from ModuleKeys. The default keys are checked
// in complete frames, then a changed set must come back unaltered from CommandKey.
void TestCatalogue::commandKeysFollowTheSettings() {
    const auto& restart = catalogue::CommandEntry(catalogue::Command::Restart);
    const auto& reset = catalogue::CommandEntry(catalogue::Command::Reset);
    QCOMPARE(QString::fromStdString(std::string(restart.name)), "restart");
    QCOMPARE(QString::fromStdString(std::string(reset.name)), "reset");
    const ModuleKeys defaults;
    QCOMPARE(catalogue::WriteRequest(restart, 1,
                                     catalogue::CommandKey(catalogue::Command::Restart, defaults)),
             withCrc("01 06 00 25 55 AA"));
    QCOMPARE(catalogue::WriteRequest(reset, 1,
                                     catalogue::CommandKey(catalogue::Command::Reset, defaults)),
             withCrc("01 06 01 09 A5 5A"));
    ModuleKeys own;
    own.restartKey = 0x1234;
    own.resetKey = 0xBEEF;
    QCOMPARE(catalogue::CommandKey(catalogue::Command::Restart, own), 0x1234);
    QCOMPARE(catalogue::CommandKey(catalogue::Command::Reset, own), 0xBEEF);
    // A command takes no value as text; its key comes from the settings through CommandKey.
    QVERIFY(!catalogue::ParseValue(restart, "1").value.has_value());
}

// Names unique and lower-case, reads and writes where the register map has them.
void TestCatalogue::everyEntryIsConsistent() {
    QSet<QString> names;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        const QString name = QString::fromStdString(std::string(e.name));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        QCOMPARE(name, name.toLower());
        // Compares addresses, not contents: Find must return the very element of Entries(). The
        // loop therefore has to bind by reference, since a copy would have another address.
        QCOMPARE(catalogue::Find(e.name), &e);
        QVERIFY2(e.readable() || e.writable, qPrintable(name));
        // Holds in both directions: a choice entry needs choices, and an entry of another type
        // must not have them.
        QVERIFY2((e.type == catalogue::Type::Choice) == !e.choices.empty(), qPrintable(name));
        // Choice and command entries don't take a number from a range, so their limits are not
        // checked.
        if (e.writable && e.type != catalogue::Type::Choice && e.type != catalogue::Type::Command) {
            QVERIFY2(e.min <= e.max, qPrintable(name));
        }
    }
    // The exact count makes adding or removing an entry a deliberate step: this number has to be
    // changed along with the table.
    QCOMPARE(names.size(), 20);
    // Lookup is case-sensitive: "temperature" exists, but the capitalised form must not be found.
    QVERIFY(catalogue::Find("Temperature") == nullptr);
}

// Runs the tests with a core application only, so no display is needed; the window's side is
// played by MemoryPanel. The moc include after it is needed because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
