// SPDX-License-Identifier: MIT
// The window's tools closed mid-way, against kt26sim on a pseudo-terminal: a profile apply in
// the middle of its writes, a find in the middle of its search, a read-all, a profile save and
// a record in the middle of their reads; each closed by its dialog (Escape, the close box,
// reject()) or by the main window closing under it, directly or as the end signals close it.
// Nothing is sent after the close, an apply says and records what it wrote (never "applied"
// or "verified"), a save or record half-read writes nothing, and the port is the window's
// again, or a new window's when the old one has gone.

#include "tests/e2e/simprocess.h"
#include "tests/e2e/siteprofile.h"
#include "tests/e2e/windowfixture.h"
#include "ui/main/mainmenu.h"
#include "ui/tools/finddialog.h"
#include "ui/tools/profiledialog.h"
#include "ui/tools/recordsdialog.h"
#include "ui/widgets/monitoredit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <unistd.h>

using namespace kt26;
using namespace kt26::testing;

namespace {

constexpr int kPort = 7;
constexpr int kReplyTimeoutMs = RealWindow::kReplyTimeoutMs;
constexpr int kStepTimeoutMs = 10000;
// Requests already on their way when the tool closes reach the module's log within this.
constexpr int kSettleMs = 150;
// A retry or the next request would go out within one timeout (300 ms and the reply's wire
// time); this is well past two.
constexpr int kQuietMs = 1200;

// How the tool is closed.
enum class Close {
    Escape,     // the key, to the dialog
    CloseBox,   // the dialog's window close (its title bar's ×)
    Reject,     // reject(), as 取消 and 关闭 do
    MainWindow, // the main window closed under the dialog
    EndSignal,  // SIGINT, SIGTERM, SIGHUP: every window closed, then quit
};

QStringList Lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

Q_DECLARE_METATYPE(Close)

class WindowInterrupt : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fixture = std::make_unique<RealWindow>();
        QVERIFY(fixture->valid());
        fixture->messages.answer = true; // 是 to 档案's question before it applies
    }

    void cleanup() {
        if (QTest::currentTestFailed() && fixture->window) {
            qWarning("monitor:\n%s", qPrintable(fixture->monitorLines().join('\n')));
        }
        if (QTest::currentTestFailed() && sim) {
            qWarning("kt26sim log:\n%s", qPrintable(sim->log()));
        }
        fixture->close();
        sim.reset();
        fixture.reset();
    }

    // The module answers 40 ms late, so three echoes in is in the middle of the five writes.
    void applyClosedMidway_data() { closings(); }
    void applyClosedMidway() {
        QFETCH(Close, how);
        QVERIFY(startModule({"--fault", "delay", "--delay-ms", "40"}));
        QVERIFY(openWindow(9600, 1));
        const QString profile = fixture->filePath("site.json");
        const QString record = fixture->filePath("record.csv");
        QFile f(profile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kSiteProfile);
        f.close();

        const QPointer<tools::ProfileDialog> dialog =
            openTool<tools::ProfileDialog>(fixture->window->menu().profiles);
        QVERIFY(dialog);
        dialog->setFileChooser([profile](bool, const QString&) { return profile; });
        dialog->setRecordPath(record);
        dialog->openProfile();
        QVERIFY(dialog->profile());
        dialog->apply();
        QTRY_VERIFY_WITH_TIMEOUT(sim->log().count(QStringLiteral(" tx 01 06 ")) >= 3,
                                 kStepTimeoutMs);
        QVERIFY(dialog->busy());

        close(how, dialog);
        QTRY_VERIFY(!dialog);
        QVERIFY(nothingSentAfterTheClose());
        const QString log = sim->log();

        // What it says was written is what the module echoed; never the restart. The window
        // says it in its language, by its names of the values, and the outcome column for
        // programs.
        const QStringList lines = Lines(record);
        QCOMPARE(lines.size(), 2);
        const auto m = QRegularExpression(QStringLiteral(",\"?已中断: 已写入并读回: ([^；\",]+)"))
                           .match(lines[1]);
        QVERIFY2(m.hasMatch() && lines[1].contains(QStringLiteral(",0x1234,")),
                 qPrintable(lines[1]));
        QVERIFY2(lines[1].endsWith(QStringLiteral(",interrupted")), qPrintable(lines[1]));
        QVERIFY(!lines[1].contains(QStringLiteral("已应用")));
        QVERIFY(!lines[1].contains(QStringLiteral("verified")));
        const QHash<QString, QString> frames{{"传感器类型", "01 06 00 07 00 42"},
                                             {"偏移值", "01 06 00 04 FF FB"},
                                             {"物理量上限", "01 06 00 3C 05 DC"},
                                             {"波特率", "01 06 00 03 00 06"},
                                             {"站地址", "01 06 00 01 00 05"}};
        const QStringList written = m.captured(1).split(QStringLiteral("、"));
        QVERIFY(written.size() >= 2);
        for (const QString& name : written) {
            QVERIFY2(log.contains(QStringLiteral("tx ") + frames.value(name)), qPrintable(name));
        }
        QVERIFY(!log.contains(QStringLiteral("restarted")));
        QVERIFY(log.count(QStringLiteral(" rx 01 06 ")) <= written.size() + 1);

        if (fixture->window) {
            // The window's monitor says it too, and the port is the window's again.
            const QString said = fixture->monitorLines().join('|');
            QVERIFY2(said.contains(QStringLiteral("档案: 已中断: 已写入并读回: ") + m.captured(1)),
                     qPrintable(said));
        }
        // The offset of -0.5 is in.
        readsAgain(9600, 1, "24.8");
    }

    // A module at 1200 bit/s and station 200 is found late in the search: closed half-way.
    // 取消, Escape and the close box stop the search and keep the dialog, with the port still
    // lent; a second close gives it back.
    void findClosedMidway_data() { closings(); }
    void findClosedMidway() {
        QFETCH(Close, how);
        QVERIFY(startModule({"--baud", "1200", "--address", "200"}));
        QVERIFY(openWindow(1200, 200));
        const QPointer<tools::FindDialog> dialog =
            openTool<tools::FindDialog>(fixture->window->menu().findModule);
        QVERIFY(dialog);
        const int before = sim->heard();
        QTRY_VERIFY_WITH_TIMEOUT(sim->heard() >= before + 3, kStepTimeoutMs);
        QVERIFY(dialog->searching());

        close(how, dialog);
        const bool kept = how == Close::Escape || how == Close::CloseBox || how == Close::Reject;
        if (kept) {
            QVERIFY(dialog);
            QVERIFY(!dialog->searching());
            QVERIFY(dialog->isVisible());
            QVERIFY(fixture->window->clientOwnsPort());
        } else {
            QTRY_VERIFY(!dialog);
        }
        QVERIFY(nothingSentAfterTheClose());
        if (kept) {
            close(how, dialog);
            QTRY_VERIFY(!dialog);
        }
        readsAgain(1200, 200);
    }

    // 从模块保存… while it reads the module: no profile file, whole or half.
    void saveClosedMidway_data() { closings(); }
    void saveClosedMidway() {
        QFETCH(Close, how);
        QVERIFY(startModule({"--fault", "delay", "--delay-ms", "40"}));
        QVERIFY(openWindow(9600, 1));
        const QString saved = fixture->filePath("saved/profile.json");
        QVERIFY(QDir().mkpath(QFileInfo(saved).absolutePath()));
        const QPointer<tools::ProfileDialog> dialog =
            openTool<tools::ProfileDialog>(fixture->window->menu().profiles);
        QVERIFY(dialog);
        dialog->setFileChooser([saved](bool, const QString&) { return saved; });
        const int before = sim->heard();
        dialog->saveFromModule();
        QTRY_VERIFY_WITH_TIMEOUT(sim->heard() >= before + 3, kStepTimeoutMs);
        QVERIFY(dialog->busy());
        close(how, dialog);
        QTRY_VERIFY(!dialog);
        QVERIFY(nothingSentAfterTheClose());
        QCOMPARE(QDir(QFileInfo(saved).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
        readsAgain(9600, 1);
    }

    // 全部读取 has no dialog: the main window closes under it.
    void readAllClosedMidway_data() {
        QTest::addColumn<Close>("how");
        QTest::newRow("main window closed") << Close::MainWindow;
        QTest::newRow("end signal") << Close::EndSignal;
    }
    void readAllClosedMidway() {
        QFETCH(Close, how);
        QVERIFY(startModule({"--fault", "delay", "--delay-ms", "40"}));
        QVERIFY(openWindow(9600, 1));
        const int before = sim->heard();
        fixture->window->menu().readAll->trigger();
        QVERIFY(fixture->window->clientOwnsPort());
        QTRY_VERIFY_WITH_TIMEOUT(sim->heard() >= before + 3, kStepTimeoutMs);
        QVERIFY(fixture->window->clientOwnsPort());
        close(how, nullptr);
        QVERIFY(nothingSentAfterTheClose());
        QVERIFY(sim->heard() < before + 17);
        readsAgain(9600, 1);
    }

    // 调试记录… while it reads the module to record it: nothing half-read is recorded.
    void recordClosedMidway_data() { closings(); }
    void recordClosedMidway() {
        QFETCH(Close, how);
        QVERIFY(startModule({"--fault", "delay", "--delay-ms", "40"}));
        QVERIFY(openWindow(9600, 1));
        const QPointer<tools::RecordsDialog> dialog =
            openTool<tools::RecordsDialog>(fixture->window->menu().records);
        QVERIFY(dialog);
        const int before = sim->heard();
        dialog->recordModule();
        QTRY_VERIFY_WITH_TIMEOUT(sim->heard() >= before + 3, kStepTimeoutMs);
        QVERIFY(dialog->busy());
        close(how, dialog);
        QTRY_VERIFY(!dialog);
        QVERIFY(nothingSentAfterTheClose());
        QVERIFY(!QFile::exists(fixture->filePath("data/kt26tool/records/commissioning.csv")));
        readsAgain(9600, 1);
    }

private:
    static void closings() {
        QTest::addColumn<Close>("how");
        QTest::newRow("Escape") << Close::Escape;
        QTest::newRow("close box") << Close::CloseBox;
        QTest::newRow("reject()") << Close::Reject;
        QTest::newRow("main window closed") << Close::MainWindow;
        QTest::newRow("end signal") << Close::EndSignal;
    }

    bool startModule(const QStringList& options) {
        sim = std::make_unique<SimProcess>();
        return sim->start(QStringList{"--com", QString::number(kPort)} + options,
                          fixture->filePath("sim.log"));
    }

    // A window on the module's port at its rate and station, the port open.
    bool openWindow(int rate, int station) {
        return fixture->show() && fixture->openAt(kPort, rate, station);
    }

    // The dialog the menu item opens, once it shows; null if none does.
    template <class Dialog> Dialog* openTool(QAction* item) {
        item->trigger();
        auto* dialog = fixture->window->findChild<Dialog*>();
        return dialog && QTest::qWaitForWindowExposed(dialog) ? dialog : nullptr;
    }

    void close(Close how, QDialog* dialog) {
        switch (how) {
        case Close::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Close::CloseBox:
            dialog->close();
            break;
        case Close::Reject:
            dialog->reject();
            break;
        case Close::MainWindow:
            fixture->window->close();
            fixture->close();
            break;
        case Close::EndSignal:
            QApplication::closeAllWindows();
            fixture->close();
            break;
        }
    }

    // Requests already on their way reach the module's log; after them, nothing for longer
    // than a retry or the next request would take.
    bool nothingSentAfterTheClose() {
        QTest::qWait(kSettleMs);
        const int settled = sim->heard();
        QTest::qWait(kQuietMs);
        return sim->heard() == settled;
    }

    // The port reads the module again: in the same window, given back, or in a new one.
    void readsAgain(int rate, int station, const char* temperature = "25.3") {
        if (fixture->window) {
            QTRY_VERIFY(!fixture->window->clientOwnsPort());
            QVERIFY(fixture->window->oComm()->PortOpen());
        } else {
            drainTerminal();
            QVERIFY(openWindow(rate, station));
        }
        fixture->window->panel().setText("TC", "");
        fixture->window->control<QPushButton>("Command8")->click();
        QTRY_COMPARE_WITH_TIMEOUT(fixture->window->panel().text("TC"), std::string(temperature),
                                  kReplyTimeoutMs);
    }

    // A pseudo-terminal keeps what the module wrote after the old window let go of it (the
    // answer to the request in flight) for whoever opens it next, where a serial port drops
    // it. Once the module owes nothing, read it away here, as a serial port drops it.
    void drainTerminal() {
        const int fd =
            ::open(sim->device().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QVERIFY(QTest::qWaitFor([this] { return sim->owesNothing(); }, kStepTimeoutMs));
        char buffer[256];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    }

    std::unique_ptr<RealWindow> fixture;
    std::unique_ptr<SimProcess> sim;
};

QTEST_MAIN(WindowInterrupt)
#include "tst_e2e_window_interrupt.moc"
