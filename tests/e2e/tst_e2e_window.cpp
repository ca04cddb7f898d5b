// SPDX-License-Identifier: MIT
// The tool end to end: the real window on real time, the QSerialPort backend, and kt26sim
// modules on pseudo-terminals pinned in a private ports folder.

#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfixture.h"

using namespace kt26;
using namespace kt26::testing;

namespace {

// An upper bound, not a delay: the waits that use it end as soon as their condition holds, so only
// a failing check spends it in full. kQuietMs below is the opposite and is spent in full on every
// run.
constexpr int kReplyTimeoutMs = RealWindow::kReplyTimeoutMs;
// Long enough for a reply that would come: the module answers in tens of milliseconds, and
// the window shows it about 500 ms after its last byte.
constexpr int kQuietMs = 1500;

// Three different COM numbers, since all three modules run at once and the tests pick one by its
// number in the port list.
constexpr int kGoodPort = 7;
constexpr int kBadCrcPort = 8;
constexpr int kEndingPort = 9;

} // namespace

// Drives one window through its buttons against three simulated modules and checks fields, monitor
// lines, message boxes and settings. The slots run in the order they are declared and share the
// window and the modules, so each starts from what the earlier ones left. openThePort opens the
// good module's port and enters station 1, and the port stays open until closedPortMessage closes
// it. The offset of 1.5 left by everySetChangesTheModule is why resetConfirmed expects 26.8. A
// slot run alone, or moved, can fail for want of that state.
class WindowEndToEnd : public QObject {
    Q_OBJECT

private slots:
    // A failed check here makes Qt Test skip the test slots. All three modules are running before
    // the window shows, and portListShowsTheModules then looks for them without asking for a
    // refresh.
    void initTestCase() {
        QVERIFY(w.valid());
        // An analog input half way through 0 to 5 V, so every AD read has a known reading.
        QVERIFY(
            good.start({"--com", QString::number(kGoodPort), "--sensor", "0~5V", "--input", "2.5"},
                       w.filePath("good.log")));
        QVERIFY(badCrc.start({"--com", QString::number(kBadCrcPort), "--fault", "bad-crc"},
                             w.filePath("badcrc.log")));
        QVERIFY(ending.start({"--com", QString::number(kEndingPort)}, w.filePath("ending.log")));
        QCOMPARE(good.port(), kGoodPort);
        QVERIFY(w.show());
    }

    void cleanupTestCase() {
        w.close();
        if (QTest::currentTestFailed()) {
            qWarning("kt26sim log:\n%s", qPrintable(good.log()));
        }
    }

    // findText matches the whole entry by default, so an entry's text must be exactly "COM7" and
    // the like; the device path is looked for in its tooltip. The last check is that start-up put
    // up no message box.
    void portListShowsTheModules() {
        auto* ports = w.combo("ComboPort");
        for (const SimProcess* sim : {&good, &badCrc, &ending}) {
            const int entry = ports->findText(QStringLiteral("COM%1").arg(sim->port()));
            QVERIFY2(entry >= 0, qPrintable(QStringLiteral("COM%1").arg(sim->port())));
            QVERIFY(ports->itemData(entry, Qt::ToolTipRole).toString().contains(sim->device()));
        }
        QVERIFY(w.messages.shown.empty());
    }

    void openThePort() {
        w.open(kGoodPort);
        QVERIFY(w->oComm()->PortOpen());
        QVERIFY(!w->control("cmdOpenPort")->isEnabled());
        QVERIFY(w->control("cmdClosePort")->isEnabled());
        // The setting holds the index in the rate list, not the rate: entry 5 is 9600, as the
        // "rate back" row of everySetChangesTheModule_data shows.
        QCOMPARE(w.settings->get("Config", "Baudrate"), std::optional<QString>("5"));
        // The station that later requests go to. Their frames begin with 01 because of it,
        // including the one corruptReplyLeavesTheMonitor compares byte for byte on another port.
        w->panel().setText("Slaveaddr", "1");
    }

    // What the simulator holds at its start, read by every read button.
    void everyReadFillsItsField_data() {
        // Each row is the button to press, the field it fills and the exact text expected. These
        // are the module's values before anything is set, so this has to run ahead of
        // everySetChangesTheModule.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("Command8") << "Command8"
                                  << "TC"
                                  << "25.3";
        QTest::newRow("Command11") << "Command11"
                                   << "Module_T"
                                   << "30";
        // 4660 is 0x1234 shown in decimal.
        QTest::newRow("Command36") << "Command36"
                                   << "random_ID"
                                   << "4660";
        QTest::newRow("Command20") << "Command20"
                                   << "fhGPRSaddr"
                                   << "1";
        QTest::newRow("Command7") << "Command7"
                                  << "bt"
                                  << "9600";
        QTest::newRow("Command10") << "Command10"
                                   << "tadjust"
                                   << "0";
        QTest::newRow("Command35") << "Command35"
                                   << "sensor_type"
                                   << "0~5V";
        QTest::newRow("Command65") << "Command65"
                                   << "usart_stop"
                                   << "1.0";
        QTest::newRow("Command55") << "Command55"
                                   << "usart_PS"
                                   << "NONE";
        QTest::newRow("Command26") << "Command26"
                                   << "SNEDTIME"
                                   << "10";
        QTest::newRow("Command14") << "Command14"
                                   << "Conversion_H"
                                   << "100";
        QTest::newRow("Command16") << "Command16"
                                   << "Conversion_L"
                                   << "0";
        QTest::newRow("Command24") << "Command24"
                                   << "protocol"
                                   << "协议1";
        // 2.5 V of 0 to 5 V in each of the three AD forms; sensor_type is 0~5V by now.
        QTest::newRow("Command18") << "Command18"
                                   << "MAV"
                                   << "2.5000V";
        QTest::newRow("Command47") << "Command47"
                                   << "MAV"
                                   << "2.500V";
        QTest::newRow("Command46") << "Command46"
                                   << "MAV"
                                   << "2.500V";
    }
    void everyReadFillsItsField() {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, value);
        // Without blanking, a value left by an earlier row could satisfy the wait before a reply
        // came: Command46 expects the same 2.500V in MAV that Command47 has just put there.
        w.blank(field);
        w.press(button);
        QTRY_COMPARE_WITH_TIMEOUT(w.text(field), value, kReplyTimeoutMs);
        // The monitor's last line is empty, so -1 is that empty line, -2 the latest frame and -3
        // the label above it.
        QCOMPARE(w.monitorLine(-3), QStringLiteral("接收: "));
    }

    void rawAdReadingsShown() {
        // Each string is a button and its field, split at the space. toInt gives 0 for empty or
        // non-numeric text, so the check accepts any positive whole number and ties the raw count
        // to no exact value.
        for (const char* pair :
             {"Command18 ADCH1", "Command47 CH_data16Bit", "Command46 CH_data16BitX2"}) {
            const QStringList p = QString::fromUtf8(pair).split(' ');
            w.press(p[0]);
            QTRY_VERIFY_WITH_TIMEOUT(w.text(p[1]).toInt() > 0, kReplyTimeoutMs);
        }
    }

    // The auto-send state read asks register 0x000A, which reads back the temperature: the
    // lamp takes its low byte times 255 (253 tenths: 0xFD x 255). The switch itself is only
    // echoed.
    void autoSendSwitchAndLamp() {
        auto* lamp = dynamic_cast<ShapeWidget*>(w->control("autosenden"));
        QVERIFY(lamp);
        w.press("Command2");
        // 0xFD x 255 is 64515. This holds only while the offset is 0: with the 1.5 set later the
        // register would read 268, or 0x010C, and its low byte would give 12 x 255 = 3060.
        QTRY_COMPARE_WITH_TIMEOUT(lamp->fillColour(), 0xFDu * 255u, kReplyTimeoutMs);
        for (const char* button : {"Command19", "Command22"}) {
            w.press(button);
            QVERIFY(w.waitForEcho());
            // After the echo, line -2 is the frame received. The module's log writes its bytes in
            // the same form, so the text can be searched for as it stands.
            QVERIFY(good.log().contains(QStringLiteral("tx ") + w.monitorLine(-2)));
        }
    }

    // Each set changes the module's register: the module echoes the write, and a read shows
    // the new value back.
    void everySetChangesTheModule_data() {
        // The rows run in order on one module. Station, rate, stop bits and parity are each put
        // back by the row after, so that module and window still agree on the line when
        // resetConfirmed restarts the module. The other values stay as last set.
        QTest::addColumn<QString>("setButton");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value"); // a text, or "#n" for entry n of a list
        QTest::addColumn<QString>("readButton");
        QTest::addColumn<QString>("shown");
        QTest::newRow("offset") << "Command9"
                                << "tadjust"
                                << "-0.5"
                                << "Command10"
                                << "-0.5";
        // The offset replaces the one before and does not add to it: 25.3 + 1.5 = 26.8, where
        // adding to the earlier -0.5 would show 26.3.
        QTest::newRow("offset moves TC") << "Command9"
                                         << "tadjust"
                                         << "1.5"
                                         << "Command8"
                                         << "26.8";
        QTest::newRow("interval") << "Command27"
                                  << "SNEDTIME"
                                  << "25"
                                  << "Command26"
                                  << "25";
        QTest::newRow("upper") << "Command15"
                               << "Conversion_H"
                               << "100.5"
                               << "Command14"
                               << "100.5";
        QTest::newRow("lower") << "Command17"
                               << "Conversion_L"
                               << "-20"
                               << "Command16"
                               << "-20";
        QTest::newRow("sensor") << "Command34"
                                << "sensor_type"
                                << "#16"
                                << "Command35"
                                << "0~10V";
        QTest::newRow("station") << "Command21"
                                 << "fhGPRSaddr"
                                 << "9"
                                 << "Command20"
                                 << "9";
        QTest::newRow("station back") << "Command21"
                                      << "fhGPRSaddr"
                                      << "1"
                                      << "Command20"
                                      << "1";
        QTest::newRow("rate") << "Command6"
                              << "bt"
                              << "#6"
                              << "Command7"
                              << "19200";
        QTest::newRow("rate back") << "Command6"
                                   << "bt"
                                   << "#5"
                                   << "Command7"
                                   << "9600";
        QTest::newRow("stop bits") << "Command64"
                                   << "usart_stop"
                                   << "#2"
                                   << "Command65"
                                   << "2.0";
        QTest::newRow("stop bits back") << "Command64"
                                        << "usart_stop"
                                        << "#0"
                                        << "Command65"
                                        << "1.0";
        QTest::newRow("parity") << "Command60"
                                << "usart_PS"
                                << "#2"
                                << "Command55"
                                << "EVEN";
        QTest::newRow("parity back") << "Command60"
                                     << "usart_PS"
                                     << "#0"
                                     << "Command55"
                                     << "NONE";
        QTest::newRow("protocol") << "Command3"
                                  << "protocol"
                                  << "#1"
                                  << "Command24"
                                  << "协议2";
    }
    void everySetChangesTheModule() {
        QFETCH(QString, setButton);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, readButton);
        QFETCH(QString, shown);
        // A list entry is chosen by its index, so "#16" selects entry 16; other values, such as
        // "-0.5", are typed in as text.
        if (value.startsWith('#')) {
            w->panel().setListIndex(field.toStdString(), value.mid(1).toInt());
        } else {
            w->panel().setText(field.toStdString(), value.toStdString());
        }
        w.press(setButton);
        // Has to be taken before the echo arrives: right after the press, line -2 is the frame
        // sent, and once the reply shows it is the reply.
        const QString sent = w.monitorLine(-2);
        QVERIFY(w.waitForEcho());
        QVERIFY(good.log().contains(QStringLiteral("tx ") + sent));
        QString readField = field;
        // The "offset moves TC" row sets tadjust but checks its effect on the temperature, which
        // Command8 shows in TC.
        if (readButton == "Command8") {
            readField = "TC";
        }
        // The field still holds what was just entered, for example 100.5 for the upper limit, so
        // without this the check could pass with no reply at all.
        w.blank(readField);
        w.press(readButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.text(readField), shown, kReplyTimeoutMs);
    }

    // The reset of the line settings is taken only within 2 s of power-up: restart first.
    void resetConfirmed() {
        // Drops earlier messages, so that the count of 1 and entry 0 below can only be this
        // reset's.
        w.messages.shown.clear();
        w.press("Command38");
        // The echo shows that the module took the restart. Command25 follows at once because the 2
        // s are already running; a longer wait here could miss them.
        QVERIFY(w.waitForEcho());
        w.press("Command25");
        QTRY_COMPARE_WITH_TIMEOUT(w.messages.shown.size(), std::size_t(1), kReplyTimeoutMs);
        QCOMPARE(w.messages.shown[0], (Message{"复位成功", MessageIcon::None, "KT26调试软件"}));
        // The module still answers at 9600 8N1, station 1.
        w.blank("TC");
        w.press("Command8");
        // 26.8 and not 25.3: the offset of 1.5 outlives both the restart and the reset.
        QTRY_COMPARE_WITH_TIMEOUT(w.text("TC"), QStringLiteral("26.8"), kReplyTimeoutMs);
    }

    void closedPortMessage() {
        w->control<QPushButton>("cmdClosePort")->click();
        QVERIFY(!w->oComm()->PortOpen());
        w.messages.shown.clear();
        // Compared again after the press: an unchanged count shows that no send line was written.
        // The message is checked without waiting, so it has to be up by the time press returns.
        const qsizetype lines = w.monitorLines().size();
        w.press("Command8");
        QCOMPARE(w.messages.shown.size(), std::size_t(1));
        QCOMPARE(w.messages.shown[0],
                 (Message{"串口未打开!", MessageIcon::Information, "KT26调试软件"}));
        QCOMPARE(w.monitorLines().size(), lines);
    }

    void corruptReplyLeavesTheMonitor() {
        w.open(kBadCrcPort);
        QVERIFY(w->oComm()->PortOpen());
        w.blank("TC");
        w.press("Command8");
        // Taken straight after the press, before a reply can show. Comparing the whole list with
        // it later catches any added line, not just a reading.
        const QStringList afterSend = w.monitorLines();
        // Station 01, function 03, register 0x000A, one register, then the CRC with its low byte
        // first. The reply looked for below starts 01 03 02, the 02 being its count of data bytes.
        QCOMPARE(afterSend.mid(afterSend.size() - 3),
                 QStringList({"发送: ", "01 03 00 0A 00 01 A4 08", ""}));
        // It did answer: the bytes were there, and dropped. Nothing shows for longer than the
        // window takes to show a reply, from when the reply went out.
        QTRY_VERIFY_WITH_TIMEOUT(badCrc.log().contains(QStringLiteral("tx 01 03 02")),
                                 kReplyTimeoutMs);
        QTest::qWait(kQuietMs);
        QCOMPARE(w.monitorLines(), afterSend);
        QCOMPARE(w.text("TC"), QString());
        w->control<QPushButton>("cmdClosePort")->click();
    }

    void moduleEndsWhileOpen() {
        w.open(kEndingPort);
        QVERIFY(w->oComm()->PortOpen());
        // Ends the simulator process while the window holds its terminal. Nothing is clicked after
        // this: the window has to notice the loss, close the port and free the buttons and the
        // rate list by itself.
        ending.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!w->oComm()->PortOpen(), kReplyTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(w->control("cmdOpenPort")->isEnabled(), kReplyTimeoutMs);
        QVERIFY(!w->control("cmdClosePort")->isEnabled());
        QVERIFY(w->control("Combt")->isEnabled());
        // Line -2 is the last one with text, and it must name the lost port, here COM9.
        QVERIFY(w.monitorLine(-2).startsWith(QStringLiteral("串口 COM%1 已断开").arg(kEndingPort)));
    }

    // Closing the window ends the program's hold on the port.
    void closingTheWindow() {
        w.open(kGoodPort);
        QVERIFY(w->oComm()->PortOpen());
        // Goes to the real window, where w.close() is the fixture's own. The window object
        // outlives its closing, so oComm() and the port list can still be asked below.
        w->close();
        QVERIFY(!w->oComm());
        // Like the rate, the port is stored as its index in the list, not as its COM number.
        QCOMPARE(w.settings->get("Config", "ComPort"),
                 std::optional<QString>(QString::number(w.combo("ComboPort")->currentIndex())));
    }

private:
    // Declared first, so it is built before the modules and destroyed after them; their logs are
    // written to paths it gives.
    RealWindow w;
    SimProcess good;
    SimProcess badCrc;
    SimProcess ending;
};

// Creates the application object before the test object, which Qt needs because the test works
// with widgets.
QTEST_MAIN(WindowEndToEnd)
#include "tst_e2e_window.moc"
