// SPDX-License-Identifier: MIT
// The tool end to end: the real window on real time, the QSerialPort backend, and kt26sim
// modules on pseudo-terminals pinned in a private ports folder.

#include "link/qtseriallibrary.h"
#include "tests/e2e/simprocess.h"
#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"
#include "ui/widgets/shapewidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kReplyTimeoutMs = 3000;
// Long enough for a reply that would come: the module answers in tens of milliseconds, and
// the window shows it about 500 ms after its last byte.
constexpr int kQuietMs = 1500;

constexpr int kGoodPort = 7;
constexpr int kBadCrcPort = 8;
constexpr int kEndingPort = 9;

} // namespace

class WindowEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        // An analog input half way through 0 to 5 V, so every AD read has a known reading.
        QVERIFY(
            good.start({"--com", QString::number(kGoodPort), "--sensor", "0~5V", "--input", "2.5"},
                       config.filePath("good.log")));
        QVERIFY(badCrc.start({"--com", QString::number(kBadCrcPort), "--fault", "bad-crc"},
                             config.filePath("badcrc.log")));
        QVERIFY(
            ending.start({"--com", QString::number(kEndingPort)}, config.filePath("ending.log")));
        QCOMPARE(good.port(), kGoodPort);

        library = std::make_unique<QtSerialLibrary>();
        settings = std::make_unique<QtSettingsStore>("kt26tool");
        window = std::make_unique<frmMain>(time, *library, *settings, messages);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanupTestCase() {
        window.reset();
        if (QTest::currentTestFailed()) {
            qWarning("kt26sim log:\n%s", qPrintable(good.log()));
        }
    }

    void portListShowsTheModules() {
        auto* ports = combo("ComboPort");
        for (const SimProcess* sim : {&good, &badCrc, &ending}) {
            const int entry = ports->findText(QStringLiteral("COM%1").arg(sim->port()));
            QVERIFY2(entry >= 0, qPrintable(QStringLiteral("COM%1").arg(sim->port())));
            QVERIFY(ports->itemData(entry, Qt::ToolTipRole).toString().contains(sim->device()));
        }
        QVERIFY(messages.shown.empty());
    }

    void openThePort() {
        open(kGoodPort);
        QVERIFY(window->oComm()->PortOpen());
        QVERIFY(!window->control("cmdOpenPort")->isEnabled());
        QVERIFY(window->control("cmdClosePort")->isEnabled());
        QCOMPARE(settings->get("Config", "Baudrate"), std::optional<QString>("5"));
        window->panel().setText("Slaveaddr", "1");
    }

    // What the simulator holds at its start, read by every read button.
    void everyReadFillsItsField_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("Command8") << "Command8"
                                  << "TC"
                                  << "25.3";
        QTest::newRow("Command11") << "Command11"
                                   << "Module_T"
                                   << "30";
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
        blank(field);
        press(button);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(field), value, kReplyTimeoutMs);
        QCOMPARE(monitorLine(-3), QStringLiteral("接收: "));
    }

    void rawAdReadingsShown() {
        for (const char* pair :
             {"Command18 ADCH1", "Command47 CH_data16Bit", "Command46 CH_data16BitX2"}) {
            const QStringList p = QString::fromUtf8(pair).split(' ');
            press(p[0]);
            QTRY_VERIFY_WITH_TIMEOUT(textOf(p[1]).toInt() > 0, kReplyTimeoutMs);
        }
    }

    // The auto-send state read asks register 0x000A, which reads back the temperature: the
    // lamp takes its low byte times 255 (253 tenths: 0xFD x 255). The switch itself is only
    // echoed.
    void autoSendSwitchAndLamp() {
        auto* lamp = dynamic_cast<ShapeWidget*>(window->control("autosenden"));
        QVERIFY(lamp);
        press("Command2");
        QTRY_COMPARE_WITH_TIMEOUT(lamp->fillColour(), 0xFDu * 255u, kReplyTimeoutMs);
        for (const char* button : {"Command19", "Command22"}) {
            press(button);
            waitForEcho();
            QVERIFY(good.log().contains(QStringLiteral("tx ") + monitorLine(-2)));
        }
    }

    // Each set changes the module's register: the module echoes the write, and a read shows
    // the new value back.
    void everySetChangesTheModule_data() {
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
        if (value.startsWith('#')) {
            window->panel().setListIndex(field.toStdString(), value.mid(1).toInt());
        } else {
            window->panel().setText(field.toStdString(), value.toStdString());
        }
        press(setButton);
        const QString sent = monitorLine(-2);
        waitForEcho();
        QVERIFY(good.log().contains(QStringLiteral("tx ") + sent));
        QString readField = field;
        if (readButton == "Command8") {
            readField = "TC";
        }
        blank(readField);
        press(readButton);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(readField), shown, kReplyTimeoutMs);
    }

    // The reset of the line settings is taken only within 2 s of power-up: restart first.
    void resetConfirmed() {
        messages.shown.clear();
        press("Command38");
        waitForEcho();
        press("Command25");
        QTRY_COMPARE_WITH_TIMEOUT(messages.shown.size(), std::size_t(1), kReplyTimeoutMs);
        QCOMPARE(messages.shown[0], (Message{"复位成功", MessageIcon::None, "KT26调试软件"}));
        // The module still answers at 9600 8N1, station 1.
        blank("TC");
        press("Command8");
        QTRY_COMPARE_WITH_TIMEOUT(textOf("TC"), QStringLiteral("26.8"), kReplyTimeoutMs);
    }

    void closedPortMessage() {
        window->control<QPushButton>("cmdClosePort")->click();
        QVERIFY(!window->oComm()->PortOpen());
        messages.shown.clear();
        const qsizetype lines = monitorLines().size();
        press("Command8");
        QCOMPARE(messages.shown.size(), std::size_t(1));
        QCOMPARE(messages.shown[0],
                 (Message{"串口未打开!", MessageIcon::Information, "KT26调试软件"}));
        QCOMPARE(monitorLines().size(), lines);
    }

    void corruptReplyLeavesTheMonitor() {
        open(kBadCrcPort);
        QVERIFY(window->oComm()->PortOpen());
        blank("TC");
        press("Command8");
        const QStringList afterSend = monitorLines();
        QCOMPARE(afterSend.mid(afterSend.size() - 3),
                 QStringList({"发送: ", "01 03 00 0A 00 01 A4 08", ""}));
        QTest::qWait(kQuietMs);
        QCOMPARE(monitorLines(), afterSend);
        QCOMPARE(textOf("TC"), QString());
        // It did answer: the bytes were there, and dropped.
        QVERIFY(badCrc.log().contains(QStringLiteral("tx 01 03 02")));
        window->control<QPushButton>("cmdClosePort")->click();
    }

    void moduleEndsWhileOpen() {
        open(kEndingPort);
        QVERIFY(window->oComm()->PortOpen());
        ending.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!window->oComm()->PortOpen(), kReplyTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->control("cmdOpenPort")->isEnabled(), kReplyTimeoutMs);
        QVERIFY(!window->control("cmdClosePort")->isEnabled());
        QVERIFY(window->control("Combt")->isEnabled());
        QVERIFY(monitorLine(-2).startsWith(QStringLiteral("串口 COM%1 已断开").arg(kEndingPort)));
    }

    // Closing the window ends the program's hold on the port.
    void closingTheWindow() {
        open(kGoodPort);
        QVERIFY(window->oComm()->PortOpen());
        window->close();
        QVERIFY(!window->oComm());
        QCOMPARE(settings->get("Config", "ComPort"),
                 std::optional<QString>(QString::number(combo("ComboPort")->currentIndex())));
    }

private:
    QComboBox* combo(const char* name) { return window->control<QComboBox>(name); }

    void open(int port) {
        auto* ports = combo("ComboPort");
        ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(port)));
        combo("Combt")->setCurrentIndex(5); // 9600
        window->control<QPushButton>("cmdOpenPort")->click();
    }

    void press(const QString& button) {
        auto* b = window->control<QPushButton>(button);
        QVERIFY2(b, qPrintable(button));
        b->click();
    }

    QString textOf(const QString& field) {
        return QString::fromStdString(window->panel().text(field.toStdString()));
    }

    void blank(const QString& field) {
        if (window->control<QComboBox>(field)) {
            window->panel().setListIndex(field.toStdString(), -1);
        } else {
            window->panel().setText(field.toStdString(), "?");
        }
    }

    QStringList monitorLines() {
        return window->control<MonitorEdit>("txtMonitor")->toPlainText().split('\n');
    }
    // From the end: -1 is the empty line after the last break.
    QString monitorLine(int fromEnd) {
        const QStringList lines = monitorLines();
        return lines.value(lines.size() + fromEnd);
    }

    // A write's reply is its echo, logged under "接收: ".
    void waitForEcho() {
        const QString sent = monitorLine(-2);
        QTRY_VERIFY_WITH_TIMEOUT(monitorLine(-3) == QStringLiteral("接收: ") &&
                                     monitorLine(-2) == sent,
                                 kReplyTimeoutMs);
    }

    QTemporaryDir config;
    SimProcess good;
    SimProcess badCrc;
    SimProcess ending;
    RealTime time;
    std::unique_ptr<QtSerialLibrary> library;
    std::unique_ptr<QtSettingsStore> settings;
    CapturedMessages messages;
    std::unique_ptr<frmMain> window;
};

QTEST_MAIN(WindowEndToEnd)
#include "tst_e2e_window.moc"
