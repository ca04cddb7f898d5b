// SPDX-License-Identifier: MIT
// The monitor: lines appended at the end, the caret after the last, "CLR", and the operator's
// own edits left alone.

#include "tests/ui/main/windowfixture.h"

#include <QScrollBar>

using namespace kt26;
using namespace kt26::testing;

class MonitorTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        f = std::make_unique<WindowFixture>();
        f->serial.addPort(1);
        f->load();
        monitor = f->c<MonitorEdit>("txtMonitor");
    }
    void cleanup() { f.reset(); }

    // Each call adds its line and a line break; a line break inside makes two lines.
    void appendAddsLines() {
        f->window->AppendLog("one");
        f->window->AppendLog("two\r\nthree");
        QCOMPARE(f->monitor(), QStringList({"本软件不支持43000波特率", "one", "two", "three", ""}));
        QCOMPARE(monitor->textCursorPosition(), monitor->length());
        QVERIFY(!monitor->isReadOnly());
    }

    // The text only grows at its end: nothing before is removed or rewritten, so a line
    // costs the same after 100 lines as after 100,000.
    void appendTouchesOnlyTheEnd() {
        for (int i = 0; i < 2000; ++i) {
            f->window->AppendLog(QStringLiteral("line %1").arg(i));
        }
        QList<QList<int>> changes;
        connect(monitor, &MonitorEdit::contentsChange, this, [&](int at, int removed, int added) {
            changes << QList<int>{at, removed, added};
        });
        const int end = int(monitor->length());
        f->window->AppendLog("发送: \r\n01 03 00 0A 00 01 A4 08");
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0],
                 (QList<int>{end, 0, int(QString("发送: \n01 03 00 0A 00 01 A4 08\n").size())}));
        QCOMPARE(monitor->lineCount(), 2000 + 4);
    }

    // Text the operator typed or marked stays; the caret still goes to the end.
    void operatorEditsStay() {
        monitor->setFocus();
        monitor->setTextCursorPosition(0);
        QTest::keyClicks(monitor, "note ");
        f->window->AppendLog("after");
        QCOMPARE(f->monitor(), QStringList({"note 本软件不支持43000波特率", "after", ""}));
        QCOMPARE(monitor->textCursorPosition(), monitor->length());
    }

    // "CLR" leaves one space; the next line is appended after it, on the same line.
    void clearLeavesOneSpace() {
        f->window->AppendLog("one");
        f->click("Command23");
        QCOMPARE(monitor->toPlainText(), QStringLiteral(" "));
        f->window->AppendLog("next");
        QCOMPARE(f->monitor(), QStringList({" next", ""}));
    }

    // The last line stays in view as the monitor fills.
    void lastLineVisible() {
        for (int i = 0; i < 200; ++i) {
            f->window->AppendLog(QStringLiteral("line %1").arg(i));
        }
        QVERIFY(monitor->verticalScrollBar()->value() > 0);
        const int last = monitor->lineCount() - 2; // the one after the last break is empty
        QCOMPARE(monitor->lineText(last), QStringLiteral("line 199"));
        const QRect lastLine = monitor->cursorRect(monitor->lineStart(last));
        QVERIFY2(monitor->viewport()->rect().contains(lastLine), "last line out of view");
        QVERIFY(monitor->viewport()->rect().contains(monitor->cursorRect()));
    }

private:
    std::unique_ptr<WindowFixture> f;
    MonitorEdit* monitor = nullptr;
};

QTEST_MAIN(MonitorTest)
#include "tst_ui_monitor.moc"
