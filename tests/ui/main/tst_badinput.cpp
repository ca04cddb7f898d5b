// SPDX-License-Identifier: MIT
// What a technician mistypes, through the window with the port open: every field a command
// reads, with each kind of text that is not a number the tool can send. The command must say
// which field is wrong, write nothing to the port and leave the window as it was.

#include "testing/windowstate.h"
#include "tests/ui/main/windowfixture.h"

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kPort = 1;
constexpr int kReplyWaitMs = 1000;

const QString kWantInteger = QStringLiteral("请输入一个整数 (-2147483648 到 2147483647)");
const QString kWantTenths = QStringLiteral("请输入一个数 (-3276.8 到 3276.7)");

struct Field {
    const char* control;
    const char* button; // a command that reads it
    const char* caption;
    bool tenths; // read as tenths into 16 bits, else as a 32-bit integer
};

// Slaveaddr is read by every command: a read that blanks its display shows that nothing
// was blanked.
const Field kFields[] = {
    {"Slaveaddr", "Command8", "通迅地址", false},
    {"fhGPRSaddr", "Command21", "站地址设置", false},
    {"SNEDTIME", "Command27", "自动发送时间间隔（0.1S）", false},
    {"tadjust", "Command9", "偏移值设置(-12.8-12.7)", true},
    {"Conversion_H", "Command15", "物理量设置 上限", true},
    {"Conversion_L", "Command17", "物理量设置 下限", true},
};

struct BadText {
    const char* kind;
    QString integerText;
    QString tenthsText;
};

const BadText kBadTexts[] = {
    {"empty", "", ""},
    {"spaces", "   ", "   "},
    {"letters", "12a", "1.5a"},
    {"comma decimal", "1,5", "-0,5"},
    {"exponent", "1e2", "1.5E1"},
    {"full-width digits", QStringLiteral("１２"), QStringLiteral("１.５")},
    {"huge", "99999999999999999999", "99999999999999999999"},
    // One past the range each rule can hold.
    {"negative that does not fit", "-2147483649", "-3276.9"},
};

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { f.reset(); }
    void refused_data();
    void refused();
    void sentWhenItFits_data();
    void sentWhenItFits();

private:
    // Clears the field and types `text` into it, key by key.
    void type(const char* control, const QString& text);

    std::unique_ptr<WindowFixture> f;
};

// The port is open and a temperature has been read, so a refused command has something to
// spoil: TC shows 25.3, PendingReply is 2 and the monitor holds that exchange.
void TestBadInput::init() {
    f = std::make_unique<WindowFixture>();
    f->serial.addPort(kPort);
    f->load();
    f->openPort(kPort);
    QVERIFY(f->window->oComm()->PortOpen());
    f->setText("Slaveaddr", "1");
    f->answerWith(kPort, hex("01 03 02 00 FD 79 C5"));
    f->click("Command8");
    QVERIFY(f->time.advanceUntilMs([this] { return f->text("TC") == "25.3"; }, kReplyWaitMs));
    QCOMPARE(f->window->PendingReply(), kt26::ReplyKind{2});
    f->serial.onWrite = nullptr;
    f->messages.shown.clear();
}

void TestBadInput::type(const char* control, const QString& text) {
    QLineEdit* edit = f->c<QLineEdit>(control);
    edit->clear();
    for (const QChar c : text) {
        // keyClicks takes Latin-1 only; a full-width digit comes as the text of a key event.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QCOMPARE(edit->text(), text);
}

void TestBadInput::refused_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    for (const Field& field : kFields) {
        for (const BadText& bad : kBadTexts) {
            const QString name = QStringLiteral("%1 %2").arg(field.control, bad.kind);
            QTest::newRow(qPrintable(name))
                << field.control << field.button
                << (field.tenths ? bad.tenthsText : bad.integerText)
                << QString::fromUtf8(field.caption) + QStringLiteral(": ") +
                       (field.tenths ? kWantTenths : kWantInteger);
        }
    }
}

void TestBadInput::refused() {
    QFETCH(QString, control);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, message);

    type(qPrintable(control), text);
    const WindowState before = Snapshot(*f->window);
    const std::size_t framesBefore = f->serial.written(kPort).size();

    f->click(qPrintable(button));
    f->time.advanceMs(kReplyWaitMs); // anything that would follow a request has had its time

    QCOMPARE(f->messages.shown.size(), std::size_t{1});
    QCOMPARE(f->messages.shown[0], (Message{message, MessageIcon::None, kAppTitle}));
    QCOMPARE(f->serial.written(kPort).size(), framesBefore);
    QCOMPARE(Diff(before, Snapshot(*f->window)), QString());
}

// Values at the edges of what each rule holds, and the texts a technician types that are
// fine: spaces around, a sign, the lower limit's tenths.
void TestBadInput::sentWhenItFits_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("frame"); // CRCs from an independent implementation
    QTest::addColumn<int>("pending");

    QTest::newRow("station with spaces") << "Slaveaddr"
                                         << " 7 "
                                         << "Command8"
                                         << "07 03 00 0A 00 01 A4 6E" << 2;
    QTest::newRow("station int32 max is its low byte") << "Slaveaddr"
                                                       << "2147483647"
                                                       << "Command8"
                                                       << "FF 03 00 0A 00 01 B1 D6" << 2;
    QTest::newRow("address -300") << "fhGPRSaddr"
                                  << "-300"
                                  << "Command21"
                                  << "01 06 00 01 FF D4 99 A5" << 0;
    QTest::newRow("interval +300") << "SNEDTIME"
                                   << "+300"
                                   << "Command27"
                                   << "01 06 00 0B 01 2C F8 45" << 0;
    QTest::newRow("offset -12.8") << "tadjust"
                                  << "-12.8"
                                  << "Command9"
                                  << "01 06 00 04 FF 80 88 5B" << 0;
    QTest::newRow("upper 16-bit max") << "Conversion_H"
                                      << "3276.7"
                                      << "Command15"
                                      << "01 06 00 3C 7F FF 29 B6" << 0;
    QTest::newRow("lower 12.5 is 125 tenths") << "Conversion_L"
                                              << "12.5"
                                              << "Command17"
                                              << "01 06 00 50 00 7D 49 FA" << 0;
    QTest::newRow("lower 16-bit min") << "Conversion_L"
                                      << "-3276.8"
                                      << "Command17"
                                      << "01 06 00 50 80 00 E8 1B" << 0;
}

void TestBadInput::sentWhenItFits() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, button);
    QFETCH(QString, frame);
    QFETCH(int, pending);

    type(qPrintable(control), text);
    const std::size_t framesBefore = f->serial.written(kPort).size();
    const QStringList monitorBefore = f->monitor();

    f->click(qPrintable(button));

    QVERIFY(f->messages.shown.empty());
    const auto written = f->serial.written(kPort);
    QCOMPARE(written.size(), framesBefore + 1);
    QCOMPARE(QString::fromStdString(GetHEXString(written.back())), frame);
    QCOMPARE(f->window->PendingReply(), kt26::ReplyKind{pending});
    QStringList expected = monitorBefore;
    expected.removeLast(); // the empty line after the last break
    expected << QStringLiteral("发送: ") << frame << QString();
    QCOMPARE(f->monitor(), expected);
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
