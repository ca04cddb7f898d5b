// SPDX-License-Identifier: MIT
// The window behind an adapter that echoes, on virtual time: 视图 → 回波抑制 for the chosen
// port, remembered per port; the reads and 重启模块 with it off, on and found automatically;
// and RS-485 方向控制 refused by a driver without the mode.

#include "port/rs485.h"
#include "tests/ui/main/windowfixture.h"
#include "ui/main/mainmenu.h"

#include <QAction>

using namespace kt26;
using namespace kt26::testing;

namespace {

// The module answers 5 ms after the request; the adapter's copy comes at once.
struct EchoingLine {
    bool echoes = true;
    bool moduleAnswers = true;

    void attach(WindowFixture& f) {
        f.serial.onWrite = [this, &f](int port, const Bytes& written, int, int) {
            if (echoes) {
                f.serial.arrive(port, written);
            }
            if (!moduleAnswers) {
                return;
            }
            // 0x000A reads 25.3; a write's reply is the request itself.
            f.serial.arrive(port, written[1] == 0x03 ? hex("01 03 02 00 FD 79 C5") : written, 5);
        };
    }
};

QAction* echoAction(WindowFixture& f, const QString& mode) {
    MainMenu& m = f.window->menu();
    return mode == "on" ? m.echoOn : mode == "auto" ? m.echoAuto : m.echoOff;
}

} // namespace

class EchoTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(1);
        f->serial.addPort(3);
        f->load();
        f->setText("Slaveaddr", "1");
        line.attach(*f);
    }
    void cleanup() { f.reset(); }

    void buttons_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("echoes");
        QTest::addColumn<bool>("moduleAnswers");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tc");       // TC after the read
        QTest::addColumn<QString>("received"); // the monitor's 接收 line, empty for none
        // Off: echo and reply make one 15-byte frame, which fails its CRC.
        QTest::newRow("off: read") << "off" << true << true << "Command8"
                                   << ""
                                   << "";
        QTest::newRow("on: read") << "on" << true << true << "Command8"
                                  << "25.3"
                                  << "01 03 02 00 FD 79 C5";
        QTest::newRow("auto: read") << "auto" << true << true << "Command8"
                                    << "25.3"
                                    << "01 03 02 00 FD 79 C5";
        QTest::newRow("auto, line without echo: read") << "auto" << false << true << "Command8"
                                                       << "25.3"
                                                       << "01 03 02 00 FD 79 C5";
        QTest::newRow("on: restart") << "on" << true << true << "Command38"
                                     << ""
                                     << "01 06 00 25";
        // Its echo is not the module's reply: nothing is shown as received.
        QTest::newRow("on: restart, module silent") << "on" << true << false << "Command38"
                                                    << ""
                                                    << "";
    }

    void buttons() {
        QFETCH(QString, mode);
        QFETCH(bool, echoes);
        QFETCH(bool, moduleAnswers);
        QFETCH(QString, button);
        QFETCH(QString, tc);
        QFETCH(QString, received);
        line.echoes = echoes;
        line.moduleAnswers = moduleAnswers;
        f->select("ComboPort", f->c<QComboBox>("ComboPort")->findText("COM3"));
        echoAction(*f, mode)->trigger();
        f->openPort(3);
        f->click(button.toLatin1().constData());
        f->time.advanceMs(1000);
        QCOMPARE(f->text("TC"), tc);
        const QStringList lines = f->monitor();
        const qsizetype at = lines.indexOf("接收: ");
        if (received.isEmpty()) {
            QVERIFY2(at < 0, qPrintable(lines.join('\n')));
        } else {
            QVERIFY2(at >= 0 && lines[at + 1].startsWith(received), qPrintable(lines.join('\n')));
        }
    }

    // Chosen for COM3, kept for COM3: COM1 shows its own; a new window shows COM3's again.
    void rememberedPerPort() {
        const auto choose = [this](const char* port) {
            f->select("ComboPort", f->c<QComboBox>("ComboPort")->findText(port));
        };
        choose("COM3");
        f->window->menu().echoAuto->trigger();
        f->window->menu().rs485->setChecked(true);
        QCOMPARE(f->settings.get("Echo", "COM3"), std::optional<QString>("Auto"));
        QCOMPARE(f->settings.get("RS485", "COM3"), std::optional<QString>("1"));
        choose("COM1");
        QVERIFY(f->window->menu().echoOff->isChecked());
        QVERIFY(!f->window->menu().rs485->isChecked());
        choose("COM3");
        QVERIFY(f->window->menu().echoAuto->isChecked());
        QVERIFY(f->window->menu().rs485->isChecked());
        f->window.reset();
        f->load();
        choose("COM3");
        QVERIFY(f->window->menu().echoAuto->isChecked());
    }

    // The fake's driver has no RS-485 mode: the port stays closed and the monitor says why;
    // the setting waits, disabled, while a port is open.
    void rs485Refused() {
        if (!Rs485Offered()) {
            QVERIFY(!f->window->menu().rs485->isEnabled());
            QSKIP("the kernel's RS-485 mode is a Linux driver's: the item stays disabled");
        }
        f->select("ComboPort", f->c<QComboBox>("ComboPort")->findText("COM3"));
        f->window->menu().rs485->setChecked(true);
        f->openPort(3);
        QVERIFY(!f->window->oComm()->PortOpen());
        QVERIFY2(f->monitor().join('\n').contains("的驱动没有 RS-485 模式"),
                 qPrintable(f->monitor().join('\n')));
        f->window->menu().rs485->setChecked(false);
        f->openPort(3);
        QVERIFY(f->window->oComm()->PortOpen());
        QVERIFY(!f->window->menu().rs485->isEnabled());
        f->click("cmdClosePort");
        QVERIFY(f->window->menu().rs485->isEnabled());
    }

private:
    std::unique_ptr<WindowFixture> f;
    EchoingLine line;
};

QTEST_MAIN(EchoTest)
#include "tst_ui_echo.moc"
