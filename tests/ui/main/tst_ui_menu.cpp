// SPDX-License-Identifier: MIT
// The menu bar on virtual time: its menus and items above the client area, 保存监视记录…,
// 退出, 关于 and 命令行工具, and 全部读取 over a fake client road, during which the window's
// own link neither holds the port nor writes to it.

#include "testing/crcframe.h"
#include "testing/faketransport.h"
#include "testing/virtualclock.h"
#include "tests/ui/main/windowfixture.h"
#include "ui/main/mainmenu.h"
#include "ui/main/texts.h"
#include "ui/tools/clientline.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace kt26;
using namespace kt26::testing;

namespace {

QStringList titlesOf(const QList<QAction*>& actions) {
    QStringList titles;
    for (QAction* a : actions) {
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return titles;
}

} // namespace

class MenuTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(3, {QStringLiteral("/dev/fake3"), {}});
        f->load();
    }
    void cleanup() { f.reset(); }

    void menusAndItems() {
        QMenuBar* bar = f->window->findChild<QMenuBar*>();
        QVERIFY(bar);
        QCOMPARE(titlesOf(bar->actions()), QStringList({"文件", "模块", "视图", "帮助"}));
        const QList<QAction*> menus = bar->actions();
        QCOMPARE(titlesOf(menus[0]->menu()->actions()),
                 QStringList({"保存监视记录…", "会话日志", "-", "退出"}));
        QCOMPARE(titlesOf(menus[1]->menu()->actions()),
                 QStringList({"全部读取", "连续读取…", "-", "查找模块…", "档案…", "调试记录…"}));
        QCOMPARE(titlesOf(menus[2]->menu()->actions()),
                 QStringList({"显示时间", "显示通信结果", "语言 / Language", "-", "回波抑制",
                              "RS-485 方向控制 (RTS)"}));
        QCOMPARE(titlesOf(menus[2]->menu()->actions()[4]->menu()->actions()),
                 QStringList({"关", "开", "自动检测"}));
        QCOMPARE(titlesOf(menus[2]->menu()->actions()[2]->menu()->actions()),
                 QStringList({"中文", "English"}));
        QCOMPARE(titlesOf(menus[3]->menu()->actions()), QStringList({"命令行工具", "-", "关于"}));
        QVERIFY(f->window->menu().sessionLog->isCheckable());
        QVERIFY(!f->window->menu().showTime->isChecked());
        QVERIFY(f->window->menu().chinese->isChecked());
    }

    // The bar sits above the client area, outside it: the client area keeps its size and
    // starts right under the bar, and the window is the bar's height taller.
    void barAboveTheClientArea() {
        QVERIFY(QTest::qWaitForWindowExposed(f->window.get()));
        QMenuBar* bar = f->window->findChild<QMenuBar*>();
        QVERIFY(bar->height() > 0);
        QCOMPARE(bar->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(f->window->clientArea()->mapTo(f->window.get(), QPoint(0, 0)),
                 QPoint(0, bar->height()));
        QCOMPARE(f->window->clientArea()->size(), QSize(700, 638));
        QCOMPARE(f->window->size(), QSize(700, 638 + bar->height()));
        // The controls keep their places in the client area.
        QCOMPARE(f->c("Label5")->mapTo(f->window->clientArea(), QPoint(0, 0)), QPoint(15, 8));
        // The menu's font is the program's, not the window's 14.25 pt.
        QVERIFY(bar->font().pointSizeF() < 14);
    }

    void saveMonitor() {
        QTemporaryDir dir;
        f->window->AppendLog(QStringLiteral("发送: "));
        f->window->AppendLog(QStringLiteral("01 03 00 0A 00 01 A4 08"));
        const QString path = dir.filePath("sub/monitor.txt");
        QString suggested;
        f->window->setFileChooser([&](const QString& s) {
            suggested = s;
            return path;
        });
        f->window->menu().saveMonitor->trigger();
        QVERIFY(suggested.endsWith(".txt"));
        QVERIFY(suggested.contains("kt26tool"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("本软件不支持43000波特率\n发送: \n01 03 00 0A 00 01 A4 08\n"));
        QVERIFY(f->messages.shown.empty());
        // A cancel writes nothing and says nothing.
        f->window->setFileChooser([](const QString&) { return QString(); });
        f->window->menu().saveMonitor->trigger();
        QVERIFY(f->messages.shown.empty());
    }

    // A place that cannot be written gets a message, and no file is left there.
    void saveMonitorRefused() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = dir.filePath("file/monitor.txt"); // under a plain file
        f->window->setFileChooser([path](const QString&) { return path; });
        f->window->menu().saveMonitor->trigger();
        QCOMPARE(f->messages.shown.size(), std::size_t(1));
        QVERIFY(f->messages.shown[0].text.startsWith("无法保存监视记录到 "));
        QVERIFY(!QFile::exists(path));
    }

    void exitClosesTheWindow() {
        QVERIFY(f->window->oComm());
        f->window->menu().exit->trigger();
        QVERIFY(!f->window->oComm());
        QVERIFY(!f->window->isVisible());
    }

    void aboutAndCommandLine() {
        f->window->menu().about->trigger();
        auto* about = f->window->findChild<QDialog*>("aboutDialog");
        QVERIFY(about);
        const QString text = about->findChild<QLabel*>("aboutText")->text();
        QVERIFY(text.contains(QStringLiteral(KT26_VERSION)));
        QVERIFY(text.contains(QStringLiteral("Qt %1").arg(qVersion())));
        QVERIFY(text.contains("LGPL"));
        QVERIFY(text.contains("libmodbus"));
        QVERIFY(text.contains("MIT"));
        QVERIFY(text.contains(QString::fromUtf8(kMakerAddress)));
        about->close();

        f->window->menu().commandLine->trigger();
        auto* help = f->window->findChild<QDialog*>("commandLineDialog");
        QVERIFY(help);
        const QString usage = help->findChild<QPlainTextEdit*>("commandLineText")->toPlainText();
        for (const char* word : {"kt26ctl", "ports", "get", "set", "restart", "reset", "watch",
                                 "listen", "find", "profile", "record", "--json"}) {
            QVERIFY2(usage.contains(QString::fromLatin1(word)), word);
        }
    }

    // 全部读取 over a fake road: the window's link lets go of the port, writes nothing while
    // the client has it, and has it open again at the same settings afterwards.
    void readAllTakesTheLineFromTheWindow() {
        VirtualClock& clock = f->time; // the window's timers and the client on one clock
        QString openedDevice;
        qint32 openedRate = 0;
        bool linkOpenAtARequest = false;
        int linkWritesWhileLent = 0;
        FakeTransport* transport = nullptr;
        auto road = std::make_unique<tools::ClientRoad>(
            [&](const QString& device, const QString&,
                const LineSettings& line) -> std::unique_ptr<client::Transport> {
                openedDevice = device;
                openedRate = line.rate;
                auto t = std::make_unique<FakeTransport>(clock);
                transport = t.get();
                // Every read answered with 00 FD by its own function: 25.3 for the temperature.
                t->onWrite = [&, tp = t.get()](const QByteArray& request) {
                    linkOpenAtARequest = linkOpenAtARequest || f->serial.isOpen(3);
                    QByteArray reply = QByteArray::fromHex("01030200FD");
                    reply[1] = request[1];
                    tp->deliverAfter(10'000, WithCrc(reply));
                };
                return t;
            },
            clock);
        f->window->setClientRoad(std::move(road));
        f->openPort(3, 6); // 19200
        QVERIFY(f->serial.isOpen(3));
        f->setText("Slaveaddr", "1");
        f->serial.onWrite = [&](int, const Bytes&, int, int) {
            if (f->window->clientOwnsPort()) {
                ++linkWritesWhileLent;
            }
        };
        const int opens = f->serial.openCount(3);
        f->window->menu().readAll->trigger();
        QVERIFY(f->window->clientOwnsPort());
        QVERIFY(!f->serial.isOpen(3));
        QCOMPARE(openedDevice, QStringLiteral("/dev/fake3"));
        // The window's buttons are disabled: a click does nothing. CLR still clears.
        f->click("Command8");
        QVERIFY(f->messages.shown.empty());
        QVERIFY(!f->enabled("cmdClosePort"));
        QVERIFY(!f->enabled("Command25"));
        QVERIFY(f->enabled("Command23"));
        QVERIFY(clock.advanceUntilUs([&] { return !f->window->clientOwnsPort(); }, 5'000'000));
        QApplication::processEvents(); // the read goes once its last callback has returned
        QCOMPARE(linkWritesWhileLent, 0);
        QVERIFY(!linkOpenAtARequest);
        QCOMPARE(openedRate, 19200);
        // Seventeen reads, each proven by a second request (client/engine.cpp).
        QCOMPARE(transport ? transport->written().size() : 0, 2 * 17);
        QVERIFY(f->serial.isOpen(3));
        QCOMPARE(f->serial.openCount(3), opens + 1);
        QCOMPARE(f->index("Combt"), 6);
        QVERIFY(f->enabled("Command8"));
        QVERIFY(!f->enabled("Combt"));
        QCOMPARE(f->text("TC"), QStringLiteral("25.3"));
    }

private:
    std::unique_ptr<WindowFixture> f;
};

QTEST_MAIN(MenuTest)
#include "tst_ui_menu.moc"
