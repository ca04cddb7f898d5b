// SPDX-License-Identifier: MIT
// The window behind an adapter that echoes, on real time: with 回波抑制 on and found
// automatically, every read button, 全部读取 and 重启模块 against kt26sim --fault echo show
// what they show against a module on a plain line.

#include "link/qtseriallibrary.h"
#include "tests/e2e/simprocess.h"
#include "tests/e2e/windowfields.h"
#include "ui/main/frmmain.h"
#include "ui/main/mainmenu.h"
#include "ui/tools/readall.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

using namespace kt26;
using namespace kt26::testing;

namespace {

// At 9600 bit/s a reply shows some 500 ms after its request; a loaded machine gets six times.
constexpr int kReplyTimeoutMs = 3000;
constexpr int kReadAllTimeoutMs = 10000;
constexpr int kPlainPort = 9;
constexpr int kEchoPort = 10;

} // namespace

class WindowEchoEndToEnd : public QObject {
    Q_OBJECT

    struct Window {
        QtSerialLibrary library;
        QtSettingsStore settings{"kt26tool"};
        CapturedMessages messages;
        std::unique_ptr<frmMain> w;
    };

    // A window on `port`, 回波抑制 set to `echo` for it, the port opened at 9600.
    std::unique_ptr<Window> open(int port, QAction* (*echo)(MainMenu&)) {
        auto win = std::make_unique<Window>();
        win->w = std::make_unique<frmMain>(time, win->library, win->settings, win->messages);
        win->w->show();
        auto* ports = win->w->control<QComboBox>("ComboPort");
        ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(port)));
        echo(win->w->menu())->trigger();
        win->w->control<QComboBox>("Combt")->setCurrentIndex(5); // 9600
        win->w->control<QPushButton>("cmdOpenPort")->click();
        win->w->panel().setText("Slaveaddr", "1");
        return win;
    }

    // Each read button in turn; false when one got no 接收 line.
    static bool pressEveryRead(frmMain& w, QString& failed) {
        for (std::string_view b : tools::ReadAll::Buttons()) {
            const QString button = QString::fromUtf8(b.data(), qsizetype(b.size()));
            const qsizetype before = MonitorLines(w).size();
            w.control<QPushButton>(button)->click();
            // Sent, then the reply: "发送: ", frame, "接收: ", frame.
            if (!QTest::qWaitFor([&] { return MonitorLines(w).size() >= before + 4; },
                                 kReplyTimeoutMs) ||
                MonitorLines(w).value(before + 1) != QStringLiteral("接收: ")) {
                failed = button + ": " + MonitorLines(w).mid(before - 1).join('|');
                return false;
            }
        }
        return true;
    }

    static QMap<QString, QString> fields(frmMain& w) {
        QMap<QString, QString> shown = ShownFields(w);
        shown.remove("ComboPort");
        return shown;
    }

private slots:
    void initTestCase() {
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.filePath("config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", config.filePath("data").toLocal8Bit());
        // An analog input half way through 0 to 5 V, so every AD read has a known reading.
        const QStringList module{"--sensor", "0~5V", "--input", "2.5"};
        QVERIFY(plain.start(QStringList{"--com", QString::number(kPlainPort)} + module,
                            config.filePath("plain.log")));
        QVERIFY(echoing.start(QStringList{"--com", QString::number(kEchoPort), "--fault", "echo"} +
                                  module,
                              config.filePath("echo.log")));
        // What the buttons show on a plain line.
        const auto win = open(kPlainPort, [](MainMenu& m) { return m.echoOff; });
        QVERIFY(win->w->oComm()->PortOpen());
        QString failed;
        QVERIFY2(pressEveryRead(*win->w, failed), qPrintable(failed));
        expected = fields(*win->w);
        QCOMPARE(expected.value("TC"), QStringLiteral("25.3"));
        QCOMPARE(expected.value("MAV"), QStringLiteral("2.500V"));
    }

    void cleanupTestCase() {
        if (QTest::currentTestFailed()) {
            qWarning("kt26sim log:\n%s", qPrintable(echoing.log()));
        }
    }

    void sameAsOnAPlainLine_data() {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("on") << false;
        QTest::newRow("auto") << true;
    }

    void sameAsOnAPlainLine() {
        QFETCH(bool, automatic);
        const auto win = open(
            kEchoPort, automatic ? [](MainMenu& m) { return m.echoAuto; }
                                 : [](MainMenu& m) { return m.echoOn; });
        frmMain& w = *win->w;
        QVERIFY(w.oComm()->PortOpen());
        QString failed;
        QVERIFY2(pressEveryRead(w, failed), qPrintable(failed));
        QCOMPARE(fields(w), expected);

        // 全部读取 on the client's road through the same adapter.
        BlankEveryField(w);
        const qsizetype before = MonitorLines(w).size();
        w.menu().readAll->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.clientOwnsPort(), kReadAllTimeoutMs);
        QCOMPARE(fields(w), expected);
        const QStringList lines = MonitorLines(w).mid(before - 1);
        const auto summary =
            QRegularExpression(QStringLiteral("^全部读取: 读取 (\\d+) 项, 失败 0 项"))
                .match(lines.value(lines.size() - 2));
        QVERIFY2(summary.hasMatch(), qPrintable(lines.join('|')));

        // 重启模块: the module's own 8-byte reply, not the echo and the reply as 16 bytes.
        QVERIFY(w.oComm()->PortOpen());
        const qsizetype beforeRestart = MonitorLines(w).size();
        w.control<QPushButton>("Command38")->click();
        QTRY_VERIFY_WITH_TIMEOUT(MonitorLines(w).size() >= beforeRestart + 4, kReplyTimeoutMs);
        const QStringList restart = MonitorLines(w).mid(beforeRestart - 1);
        QCOMPARE(restart.value(2), QStringLiteral("接收: "));
        QCOMPARE(restart.value(3), restart.value(1)); // a write's reply is its request
        QVERIFY2(!restart.join('|').contains("校验错误"), qPrintable(restart.join('|')));
        // The echo was there to take off.
        QVERIFY(echoing.log().contains(" echo 01 06 00 25"));
    }

private:
    QTemporaryDir config;
    SimProcess plain;
    SimProcess echoing;
    RealClock time;
    QMap<QString, QString> expected;
};

QTEST_MAIN(WindowEchoEndToEnd)
#include "tst_e2e_window_echo.moc"
