// SPDX-License-Identifier: MIT
// The language switch: the stored choice, the window built in English, a live change that
// keeps what the operator and the module have put in the window, the English monitor lines and
// messages, and English captions that fit their controls.

#include "protocol/fieldinput.h"
#include "protocol/modulekey.h"
#include "protocol/protocol.h"
#include "protocol/protocoltexts.h"
#include "tests/ui/main/windowfixture.h"
#include "ui/main/language.h"
#include "ui/main/layout.h"
#include "ui/main/porttexts.h"
#include "ui/main/protocolwords.h"
#include "ui/main/texts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>

using namespace kt26;
using namespace kt26::testing;

namespace {

// Runs the LanguageChange that installing or removing a translation posts to every window.
void settle() {
    // A null receiver stands for every object, and the type filter delivers only the
    // LanguageChange events. The processEvents call after it then runs whatever handling them has
    // queued, so a caller can check texts right away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::processEvents();
}

// On failure QVERIFY returns from this helper only: the failure is recorded, settle() is skipped
// and the calling test carries on with its next line.
void use(Language language) {
    QVERIFY(InstallLanguage(language));
    settle();
}

// Every caption, tooltip and list entry of the window, by control name.
struct Texts {
    // Both maps get an entry for every control found, so a lookup by the name of such a control
    // cannot miss. The maps compare by value, which lets two snapshots be compared in one check.
    std::map<QString, QString> captions, tooltips;
    std::map<QString, QStringList> items;
};

Texts textsOf(const frmMain& window) {
    Texts t;
    for (const ControlRow& row : LayoutTable()) {
        const QWidget* w = window.control(QString::fromUtf8(row.name));
        // A layout row without a widget of that name in the window is left out of the snapshot
        // instead of failing it.
        if (!w) {
            continue;
        }
        const QString name = QString::fromUtf8(row.name);
        // A control without a caption is recorded as an empty one, so its key still exists.
        t.captions[name] = ControlText(*w).value_or(QString());
        t.tooltips[name] = w->toolTip();
        if (const auto* list = qobject_cast<const QComboBox*>(w)) {
            for (int i = 0; i < list->count(); ++i) {
                // The key is created by the first entry appended, so an empty list box has no key
                // in `items`.
                t.items[name].append(list->itemText(i));
            }
        }
    }
    return t;
}

} // namespace

// The language belongs to the application and the window to the fixture, so a test picks its
// language with use() and builds its window with load(). The order matters: use() before load()
// tests a window built in that language, use() after it tests a live change.
class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and every data row. The window goes first, so the switch back has no
    // window to retranslate; the next row then starts from Chinese whatever this one installed.
    void cleanup() {
        f.reset();
        use(Language::Chinese);
    }

    void storedLanguage_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("english");
        // A null string means that nothing is stored, while the "empty" row below stores a string
        // of no characters. Both must give Chinese.
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("en") << "en" << true;
        QTest::newRow("en with spaces") << " en " << true;
        QTest::newRow("zh_CN") << "zh_CN" << false;
        QTest::newRow("unknown") << "fr" << false;
        QTest::newRow("empty") << "" << false;
    }
    void storedLanguage() {
        QFETCH(QString, stored);
        QFETCH(bool, english);
        MemorySettingsStore store;
        // isNull, not isEmpty: with isEmpty the "empty" row would store nothing and only repeat
        // the "missing" row.
        if (!stored.isNull()) {
            store.save(kViewSection, kLanguageKey, stored);
        }
        QCOMPARE(StoredLanguage(store) == Language::English, english);
    }

    // The switch remembers the choice and takes effect at once; Chinese removes the translation.
    void switchRemembersAndInstalls() {
        // No window is needed here: the effect is read from the translated text itself, and the
        // store is checked for the code that was written.
        MemorySettingsStore store;
        QVERIFY(SwitchLanguage(store, Language::English));
        QCOMPARE(store.get(kViewSection, kLanguageKey), std::optional<QString>("en"));
        QCOMPARE(CurrentLanguage(), Language::English);
        QCOMPARE(text::Tr(text::kRead), QStringLiteral("Read"));
        QVERIFY(SwitchLanguage(store, Language::Chinese));
        QCOMPARE(store.get(kViewSection, kLanguageKey), std::optional<QString>("zh_CN"));
        QCOMPARE(CurrentLanguage(), Language::Chinese);
        QCOMPARE(text::Tr(text::kRead), QStringLiteral("读取"));
        // At start: what was stored last.
        store.save(kViewSection, kLanguageKey, QStringLiteral("en"));
        // The line above changes only the store, so the language is still Chinese from the last
        // switch. The English found afterwards can therefore come only from this call.
        ApplyStoredLanguage(store);
        QCOMPARE(CurrentLanguage(), Language::English);
        QCOMPARE(text::Tr(text::kRead), QStringLiteral("Read"));
    }

    // The rows cover frames, buttons, a label, text boxes, a list and the monitor. A tooltip of ""
    // is checked too: that control must have none. The "0" captions are values, which the
    // translation leaves as they are.
    void windowBuiltInEnglish_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("Frame3") << "Frame3"
                                << "Live temperature"
                                << "";
        QTest::newRow("Command8") << "Command8"
                                  << "Read"
                                  << "";
        QTest::newRow("Command14") << "Command14"
                                   << "Read high"
                                   << "";
        QTest::newRow("Command25") << "Command25"
                                   << "Reset comms"
                                   << "Sent within 2 s of the module's power-up, this resets "
                                      "its baud rate, parity, stop bits and station address to "
                                      "9600, 8 N 1, station 1";
        QTest::newRow("Frame15") << "Frame15"
                                 << "Station"
                                 << "";
        QTest::newRow("Slaveaddr") << "Slaveaddr"
                                   << "0"
                                   << "Station address of the device to configure; 0 is the "
                                      "broadcast address";
        QTest::newRow("Label5") << "Label5"
                                << "KT26 Transmitter Tool"
                                << "";
        QTest::newRow("MAV") << "MAV"
                             << "0"
                             << "";
        QTest::newRow("protocol") << "protocol"
                                  << "Choose"
                                  << "43000 is not supported";
        QTest::newRow("AD_High") << "AD_High"
                                 << "32bit"
                                 << "";
        QTest::newRow("Frame1") << "Frame1"
                                << "Port"
                                << "";
        QTest::newRow("txtMonitor") << "txtMonitor"
                                    << "This program does not support 43000 baud\n"
                                    << "";
    }
    void windowBuiltInEnglish() {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);
        // Installed before the window exists, so these texts come from building it and not from a
        // later LanguageChange.
        use(Language::English);
        load();
        const QWidget* w = f->window->control(control);
        QVERIFY(w);
        // Comparing optionals makes a control that has no caption at all fail, even where the
        // expected text would be empty.
        QCOMPARE(ControlText(*w), std::optional<QString>(caption));
        QCOMPARE(w->toolTip(), tooltip);
        // The title and the second protocol entry do not depend on the row; they are simply
        // checked again with each one.
        QCOMPARE(f->window->windowTitle(),
                 QStringLiteral("KT26 Transmitter Tool WWW.QUORVANE.EXAMPLE"));
        QCOMPARE(f->c<QComboBox>("protocol")->itemText(1), QStringLiteral("Protocol 2"));
    }

    // A change of language while the window is up replaces the captions, tooltips and list
    // entries; what was typed, decoded, selected or logged stays. Back in Chinese, every text
    // is the layout's own again.
    void liveSwitchKeepsValues() {
        load();
        // Taken before any value is set, so it holds the window's initial texts. Controls changed
        // below will differ from it in their captions, but not in their tooltips or list entries.
        const Texts chinese = textsOf(*f->window);
        f->setText("Module_T", "7");
        // TC and MAV are filled through the panel, as decoded values, while Module_T above is set
        // as a typed field. Both kinds have to survive the switch.
        f->window->panel().setText("TC", "25.3");
        f->window->panel().setText("MAV", "12.5 mA");
        f->select("sensor_type", 3);
        f->select("usart_PS", 2);
        f->select("ComboPort", 1);
        f->select("Combt", 5);
        f->c<QComboBox>("protocol")->setCurrentIndex(1);
        // A Chinese line goes into the log on purpose: the comparison with `monitor` below shows
        // that lines already logged are not translated afterwards.
        f->window->AppendLog(QStringLiteral("发送: "));
        const QString monitor = f->c<MonitorEdit>("txtMonitor")->toPlainText();

        use(Language::English);
        QCOMPARE(f->c<QGroupBox>("Frame3")->title(), QStringLiteral("Live temperature"));
        QCOMPARE(f->c<QPushButton>("Command38")->text(), QStringLiteral("Restart"));
        QCOMPARE(f->c<QLabel>("Label5")->text(), QStringLiteral("KT26 Transmitter Tool"));
        QCOMPARE(f->c("CH_data16Bit")->toolTip(),
                 QStringLiteral("Choose the channel and the input type before reading, or the "
                                "value shown will be wrong"));
        QCOMPARE(f->window->windowTitle(),
                 QStringLiteral("KT26 Transmitter Tool WWW.QUORVANE.EXAMPLE"));
        // The index stays 1 while the entry under it is replaced, so the text shown changes
        // although the selection does not.
        QCOMPARE(f->c<QComboBox>("protocol")->currentText(), QStringLiteral("Protocol 2"));
        QCOMPARE(f->text("Module_T"), QStringLiteral("7"));
        QCOMPARE(f->text("TC"), QStringLiteral("25.3"));
        QCOMPARE(f->c<QLabel>("MAV")->text(), QStringLiteral("12.5 mA"));
        QCOMPARE(f->index("sensor_type"), 3);
        QCOMPARE(f->index("usart_PS"), 2);
        QCOMPARE(f->index("ComboPort"), 1);
        QCOMPARE(f->index("Combt"), 5);
        QCOMPARE(f->index("protocol"), 1);
        QCOMPARE(f->c<MonitorEdit>("txtMonitor")->toPlainText(), monitor);
        // Entry 0 is the port that load() adds with a description. Only the description is
        // translated; the device path in front of it stays.
        QCOMPARE(f->c<QComboBox>("ComboPort")->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("/dev/fake1 (virtual module)"));

        use(Language::Chinese);
        const Texts back = textsOf(*f->window);
        QCOMPARE(back.tooltips, chinese.tooltips);
        QCOMPARE(back.items, chinese.items);
        // These are the same nine names as in the list below that exempts them from the caption
        // comparison. Checking that each is in the snapshot catches a misspelt or removed control;
        // a name added to one list belongs in the other too.
        for (const char* changed : {"Module_T", "TC", "MAV", "sensor_type", "usart_PS", "ComboPort",
                                    "Combt", "protocol", "txtMonitor"}) {
            QVERIFY(back.captions.count(QString::fromUtf8(changed)) == 1);
        }
        for (const auto& [name, caption] : chinese.captions) {
            static const QStringList changed{"Module_T",    "TC",         "MAV",
                                             "sensor_type", "usart_PS",   "Combt",
                                             "protocol",    "txtMonitor", "ComboPort"};
            if (!changed.contains(name)) {
                // at() throws on a missing key, so a control that had vanished from the window
                // since the first snapshot could not pass unnoticed.
                QCOMPARE(back.captions.at(name), caption);
            }
        }
        QCOMPARE(f->c<QComboBox>("protocol")->currentText(), QStringLiteral("协议2"));
        QCOMPARE(f->window->windowTitle(), QStringLiteral("KT26 调试软件 WWW.QUORVANE.EXAMPLE"));
        QCOMPARE(f->c<QComboBox>("ComboPort")->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("/dev/fake1 (虚拟模块)"));
    }

    // An editable list's own text, once the operator has typed there, is a value.
    void typedProtocolTextStays() {
        load();
        // This changes only the edit line and leaves the entries alone, so the entries can turn
        // English while the typed "3" remains.
        f->c<QComboBox>("protocol")->setEditText(QStringLiteral("3"));
        use(Language::English);
        QCOMPARE(f->c<QComboBox>("protocol")->currentText(), QStringLiteral("3"));
        QCOMPARE(f->c<QComboBox>("protocol")->itemText(0), QStringLiteral("Protocol 1"));
    }

    void englishMessagesAndMonitorLines() {
        use(Language::English);
        // Built by hand because load() adds two ports, and the warning checked here appears only
        // without one.
        f = std::make_unique<WindowFixture>();
        f->load(); // no port at all
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
        QCOMPARE(f->messages.shown[0].text, QStringLiteral("No serial port found!"));
        QCOMPARE(f->messages.shown[0].caption, QStringLiteral("Warning"));

        // A new fixture with its own message list replaces the one without ports. From here
        // messages pile up, so the checks look at the last one.
        load();
        f->setText("Slaveaddr", "1");
        f->click("Command8");
        QCOMPARE(f->messages.shown.back().text, QStringLiteral("Serial port not open!"));
        // The port is still closed, yet the expected message is about the station: the field is
        // checked before the port. With the valid "1" above, the same click got as far as the
        // closed port.
        f->setText("Slaveaddr", "x");
        f->click("Command8");
        QCOMPARE(f->messages.shown.back().text,
                 QStringLiteral("Station: enter a whole number (-2147483648 to 2147483647)"));
        // Without a valid station again, the commands below would be refused for the field and
        // send nothing.
        f->setText("Slaveaddr", "1");

        f->openPort(1);
        f->click("Command34"); // no sensor type chosen
        QCOMPARE(f->messages.shown.back().text, QStringLiteral("Please choose first\r\n"));

        // The value bytes F8 00 are -2048 as a signed 16-bit number, which would read -204.8 in
        // tenths; the display must show the error word instead.
        f->answerWith(1, hex("01 03 02 F8 00 FB 84")); // the temperature error value
        f->click("Command8");
        f->time.advanceMs(1000);
        QCOMPARE(f->text("TC"), QStringLiteral("Error"));
        // An exception reply: 83 is the request's function 03 with its top bit set, and 02 is the
        // exception code that the monitor line must name.
        f->answerWith(1, hex("01 83 02 C0 F1"));
        f->click("Command8");
        f->time.advanceMs(1000);
        const QStringList lines = f->monitor();
        // Ten entries: four for the exchange with the error value, four for the refused one, the
        // line that explains the refusal, and the empty string after the final line break. Earlier
        // lines are left out of the comparison.
        QCOMPARE(
            lines.mid(lines.size() - 10),
            QStringList({"Sent: ", "01 03 00 0A 00 01 A4 08", "Received: ", "01 03 02 F8 00 FB 84",
                         "Sent: ", "01 03 00 0A 00 01 A4 08", "Received: ", "01 83 02 C0 F1",
                         "Module refused the request: illegal data address (exception "
                         "code 02)",
                         ""}));
    }

    // In Chinese the protocol's texts reach the window byte for byte, whole or built from
    // pieces; in English every piece is translated and the glue stays.
    void protocolTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("english");
        QTest::newRow("exception 02") << QString::fromStdString(ExceptionText(0x02))
                                      << "Module refused the request: illegal data address "
                                         "(exception code 02)";
        QTest::newRow("exception 0B") << QString::fromStdString(ExceptionText(0x0B))
                                      << "Module refused the request (exception code 0B)";
        QTest::newRow("upper limit")
            << QString::fromStdString(BadInputMessage("Conversion_H", InputRule::Tenths16))
            << "Measuring range, high: enter a number (-3276.8 to 3276.7)";
        // The quoted 值 stands for what the operator has stored, so it must come through
        // untranslated inside the English sentence.
        QTest::newRow("module key")
            << QString::fromStdString(ModuleKeyProblem("Module", "ResetKey", "值"))
            << "In the settings, [Module] ResetKey has the value \"值\", which cannot be used: it "
               "must be a decimal number from 0 to 65535, or 0x followed by 1 to 4 hex digits "
               "(for example 0x55AA). The command was not sent";
        QTest::newRow("value") << "-12.5"
                               << "-12.5";
        // These rows pass a null `english`: the exact wording is not compared, only that no
        // Chinese is left. The view is copied into a std::string for the row name because newRow
        // needs a terminated string.
        for (const std::string_view fixed : ProtocolFixedTexts()) {
            QTest::newRow(std::string(fixed).c_str())
                << QString::fromUtf8(fixed.data(), qsizetype(fixed.size())) << QString();
        }
    }
    void protocolTexts() {
        QFETCH(QString, text);
        QFETCH(QString, english);
        const std::string utf8 = text.toStdString();
        // Has to come before the switch: in Chinese the text must come back unchanged.
        QCOMPARE(ProtocolTextShown(utf8), text);
        use(Language::English);
        const QString shown = ProtocolTextShown(utf8);
        if (!english.isNull()) {
            QCOMPARE(shown, english);
        }
        // Covers the common Chinese characters only. Full-width punctuation, such as a bracket at
        // U+FF08, lies outside the range and would not be noticed.
        static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        // The row with the quoted 值 is exempt because that character belongs there; the exact
        // comparison above already covers it.
        QVERIFY2(!shown.contains(chinese) || text.contains(QStringLiteral("\"值\"")),
                 qPrintable(shown));
    }

    // The captions of the fixed-size controls fit, in both languages: frames leave room for
    // the caption's inset, buttons and boxes for their frame.
    void captionsFit_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void captionsFit() {
        QFETCH(bool, english);
#ifdef Q_OS_WIN
        // Under Wine the offscreen platform draws with FreeType at full hinting, a pixel wider
        // on some Latin captions than either system's own fonts; Linux measures them.
        if (english && QGuiApplication::platformName() == QStringLiteral("offscreen")) {
            QSKIP("Latin widths of the offscreen platform's FreeType are measured on Linux");
        }
#endif
        use(english ? Language::English : Language::Chinese);
        load();
        for (const ControlRow& row : LayoutTable()) {
            QWidget* w = f->window->control(QString::fromUtf8(row.name));
            // Controls whose layout text is empty have no caption to fit. The measurement below
            // uses the text the control shows now, not the layout's own.
            if (!w || !*row.text) {
                continue;
            }
            // Only the first line of a caption with several lines is measured. For an empty
            // caption split() still gives one empty string, so first() is valid.
            const QString caption = ControlText(*w).value_or(QString()).split('\n').first();
            // The width left for text: a text box 60 px wide, with a margin of 8, has 52 px.
            const int room = w->width() - marginOf(*w);
            const int needed = w->fontMetrics().horizontalAdvance(caption);
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 \"%2\": %3 px in %4 px")
                                                    .arg(QString::fromUtf8(row.name), caption)
                                                    .arg(needed)
                                                    .arg(room)));
        }
    }

    // The protocol's display words fit the narrowest field that shows them (TC, CH_data16Bit).
    void displayWordsFit() {
        use(Language::English);
        load();
        for (const char* field : {"TC", "ADCH1", "CH_data16Bit", "CH_data16BitX2"}) {
            QLineEdit* box = f->c<QLineEdit>(field);
            for (const std::string_view word : {ProtocolTexts::kError, ProtocolTexts::kOpenCircuit,
                                                ProtocolTexts::kShortCircuit}) {
                // Translated first, because the English word is what has to fit; the Chinese words
                // are not measured here.
                const QString shown = ProtocolTextShown(word);
                const int needed = box->fontMetrics().horizontalAdvance(shown);
                QVERIFY2(needed <= box->width() - kBoxMargin,
                         qPrintable(QStringLiteral("%1 in %2").arg(shown, field)));
            }
        }
    }

private:
    static constexpr int kBoxMargin = 8;   // a text box's frame and inner margin
    static constexpr int kFrameInset = 14; // a frame caption's left inset and padding
    // Pixels of the control's width that its caption cannot use; captionsFit() subtracts them from
    // the full width. Types not named here, such as text boxes and lists, fall through to
    // kBoxMargin.
    static int marginOf(const QWidget& w) {
        if (qobject_cast<const QGroupBox*>(&w)) {
            return kFrameInset;
        }
        if (qobject_cast<const QCheckBox*>(&w)) {
            // the box before the text
            return w.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &w) +
                   w.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &w);
        }
        // A label counts as having its whole width for text.
        if (qobject_cast<const QLabel*>(&w)) {
            return 0;
        }
        if (const auto* button = qobject_cast<const QPushButton*>(&w)) {
            // Where the style draws the caption.
            QStyleOptionButton option;
            option.initFrom(button);
            // Everything outside the contents rectangle counts as margin, so the room left equals
            // that rectangle's width: a button 80 px wide with 74 px of contents gives a margin of
            // 6.
            return w.width() -
                   w.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &w).width();
        }
        if (qobject_cast<const MonitorEdit*>(&w)) {
            return 24; // margin and the vertical scroll bar
        }
        return kBoxMargin;
    }

    // Two ports, so that index 1 can be chosen in ComboPort; only the first has a description to
    // translate. They are added before the window loads, since loading without any port brings up
    // the warning. Calling this again replaces the whole fixture, with its values, messages and
    // open port.
    void load() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(1, {QStringLiteral("/dev/fake1"), QStringLiteral("虚拟模块")});
        f->serial.addPort(3);
        f->load();
    }

    // Null in tests that need no window, and again after each cleanup(), so a test has to build
    // its fixture before using it.
    std::unique_ptr<WindowFixture> f;
};

// One application serves all tests in this program, which is why an installed translation would
// outlast its test without cleanup().
QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
