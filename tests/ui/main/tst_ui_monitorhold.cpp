// SPDX-License-Identifier: MIT
// The operator's selection in the monitor under a flood of traffic: the window's own road
// (a module sending unasked frames) and the log at full speed leave the selection and the
// view where the operator put them; a screen reader reads the same selection.

#include "tests/ui/main/windowfixture.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QClipboard>
#include <QScrollBar>

using namespace kt26;
using namespace kt26::testing;

class MonitorHoldTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(1);
        f->load();
        f->window->setShowOutcomes(true);
        monitor = f->c<MonitorEdit>("txtMonitor");
        for (int i = 0; i < 40; ++i) {
            f->window->AppendLog(QStringLiteral("line %1").arg(i));
        }
        f->openPort(1);
    }
    void cleanup() { f.reset(); }

    void selectionKeptUnderAFlood_data() {
        QTest::addColumn<bool>("scrolledUp");
        QTest::newRow("at the bottom") << false;
        QTest::newRow("scrolled up") << true;
    }
    void selectionKeptUnderAFlood() {
        QFETCH(bool, scrolledUp);
        QScrollBar* bar = monitor->verticalScrollBar();
        // The operator drags over the last two full lines, as a mouse does.
        const int last = monitor->lineCount() - 2;
        const QPoint from = monitor->cursorRect(monitor->lineStart(last - 1)).center();
        const QPoint to = monitor->cursorRect(monitor->lineStart(last) + 4).center();
        QTest::mousePress(monitor->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(monitor->viewport(), to);
        QTest::mouseRelease(monitor->viewport(), Qt::LeftButton, {}, to);
        QCOMPARE(monitor->selectedText(), QStringLiteral("line 38\nline"));
        if (scrolledUp) {
            bar->setValue(bar->value() - 10);
        }
        const int view = bar->value();
        const qsizetype start = monitor->selectionStart();
        const qsizetype end = monitor->selectionEnd();

        // A read of the temperature, then the module sending it every 600 ms for 90 s, each
        // frame decoded and logged (announced 150 ms after it, taken 300 ms later), then the
        // log at full speed.
        f->setText("Slaveaddr", "1");
        f->click("Command8");
        for (int i = 0; i < 150; ++i) {
            f->serial.arrive(1, hex("01 03 02 00 FD 79 C5"), 600 * i);
        }
        f->time.advanceMs(91000);
        for (int i = 0; i < 10000; ++i) {
            f->window->AppendLog(QStringLiteral("发送: \r\n01 03 00 0A 00 01 A4 08"));
        }
        QCOMPARE(f->monitor().count(QStringLiteral("接收: ")), 150);
        QCOMPARE(f->text("TC"), QStringLiteral("25.3"));

        QCOMPARE(monitor->selectedText(), QStringLiteral("line 38\nline"));
        QCOMPARE(bar->value(), view);
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(monitor)->textInterface();
        QVERIFY(text);
        int s = 0;
        int e = 0;
        text->selection(0, &s, &e);
        QCOMPARE(s, int(start));
        QCOMPARE(e, int(end));
        QCOMPARE(text->text(s, e), QStringLiteral("line 38\nline"));
        monitor->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 38\nline"));

        // Let go and back at the bottom: the monitor follows again.
        monitor->setTextCursorPosition(monitor->length());
        f->window->AppendLog(QStringLiteral("after"));
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(monitor->textCursorPosition(), monitor->length());
        QCOMPARE(f->monitor().value(f->monitor().size() - 2), QStringLiteral("after"));
    }

private:
    std::unique_ptr<WindowFixture> f;
    MonitorEdit* monitor = nullptr;
};

QTEST_MAIN(MonitorHoldTest)
#include "tst_ui_monitorhold.moc"
