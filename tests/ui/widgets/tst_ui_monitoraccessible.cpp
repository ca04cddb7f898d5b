// SPDX-License-Identifier: MIT
// The monitor through the accessibility interface, as a screen reader reads it: its text,
// lines, caret and selection, and lines appended while it is read.

#include "ui/widgets/monitoredit.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtTest>

using namespace kt26;

// Each test starts from the same shown monitor and asks through the interface Qt hands out for it,
// then compares with the widget or with offsets worked out from the text set in init().
class MonitorAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        monitor = std::make_unique<MonitorEdit>();
        monitor->resize(400, 120);
        monitor->setPlainText(QStringLiteral("本软件不支持43000波特率\n"));
        monitor->appendLine(QStringLiteral("发送: \r\n01 03 00 0A 00 01 A4 08"));
        monitor->show();
        // geometry() needs a window that is really laid out on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(monitor.get()));
        // Qt's accessibility cache owns the interface, so it is not deleted here; init() asks
        // again for each new monitor.
        iface = QAccessible::queryAccessibleInterface(monitor.get());
        QVERIFY(iface);
        text = iface->textInterface();
        QVERIFY(text);
    }
    // Destroying the widget ends its interface too: iface and text must not be used until the next
    // init().
    void cleanup() { monitor.reset(); }

    void roleAndState() {
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().multiLine);
        QVERIFY(iface->state().editable);
        QCOMPARE(iface->text(QAccessible::Value), monitor->toPlainText());
    }

    void textAndCount() {
        const QString all =
            QStringLiteral("本软件不支持43000波特率\n发送: \n01 03 00 0A 00 01 A4 08\n");
        QCOMPARE(text->characterCount(), int(all.size()));
        QCOMPARE(text->text(0, text->characterCount()), all);
        // The end is exclusive: 7 units, over the break at 19 and into the hex line.
        QCOMPARE(text->text(15, 22), QStringLiteral("发送: \n01"));
        // A start below 0 is read as 0, so only the first three characters come back.
        QCOMPARE(text->text(-5, 3), QStringLiteral("本软件"));
        // Starts at 41; the end of 1000 is cut to the text's 44.
        QCOMPARE(text->text(text->characterCount() - 3, 1000), QStringLiteral("08\n"));
    }

    void lines_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("first line") << 3 << "本软件不支持43000波特率\n"
                                    << 0 << ""
                                    << "发送: \n";
        QTest::newRow("second, at its start") << 15 << "发送: \n"
                                              << 15 << "本软件不支持43000波特率\n"
                                              << "01 03 00 0A 00 01 A4 08\n";
        // Offset 19 is the break itself and counts as part of the line it ends.
        QTest::newRow("on a break") << 19 << "发送: \n"
                                    << 15 << "本软件不支持43000波特率\n"
                                    << "01 03 00 0A 00 01 A4 08\n";
        // 44 is the end of the text, after the last break: an empty line of its own, with nothing
        // after it.
        QTest::newRow("the empty last line") << 44 << "" << 44 << "01 03 00 0A 00 01 A4 08\n"
                                             << "";
    }
    void lines() {
        QFETCH(int, offset);
        int s = 0;
        int e = 0;
        QTEST(text->textAtOffset(offset, QAccessible::LineBoundary, &s, &e), "at");
        // Must be checked before the calls for the lines before and after, which write their own
        // bounds into s and e.
        QTEST(s, "start");
        QFETCH(QString, at);
        // The end lies after the line's break: for offset 3 it is 0 + 15. For the empty last line
        // it equals the start, 44.
        QCOMPARE(e, s + int(at.size()));
        QTEST(text->textBeforeOffset(offset, QAccessible::LineBoundary, &s, &e), "before");
        QTEST(text->textAfterOffset(offset, QAccessible::LineBoundary, &s, &e), "after");
    }

    void caretAndSelection() {
        // The line appended in init() leaves the caret at the end of the text.
        QCOMPARE(text->cursorPosition(), monitor->length());
        QCOMPARE(text->selectionCount(), 0);
        // The first argument is the index of the selection, not a position. 15 to 19 leaves out
        // the break, so the selected text ends with the space.
        text->setSelection(0, 15, 19);
        QCOMPARE(monitor->selectedText(), QStringLiteral("发送: "));
        QCOMPARE(text->selectionCount(), 1);
        int s = 0;
        int e = 0;
        text->selection(0, &s, &e);
        QCOMPARE(s, 15);
        QCOMPARE(e, 19);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        text->setCursorPosition(3);
        QCOMPARE(monitor->textCursorPosition(), 3);
        QCOMPARE(text->cursorPosition(), 3);
    }

    // Where a character is drawn and which character is at a point agree.
    void geometry() {
        const int offset = 22; // the space after "01" on the third line
        const QRect r = text->characterRect(offset);
        QVERIFY(r.width() > 0 && r.height() > 0);
        // Both calls use screen coordinates. One pixel in and half-way down is inside the
        // character, clear of the edges it shares with its neighbours.
        QCOMPARE(text->offsetAtPoint(r.topLeft() + QPoint(1, r.height() / 2)), offset);
        // A point outside the viewport gives -1, not the nearest character.
        QCOMPARE(text->offsetAtPoint(monitor->viewport()->mapToGlobal(QPoint(-50, -50))), -1);
    }

    // Lines appended after the interface was made are read through it.
    void appendedLinesAreRead() {
        const int before = text->characterCount();
        monitor->appendLine(QStringLiteral("接收: "));
        // Four characters and the break that appendLine() adds.
        QCOMPARE(text->characterCount(), before + 5);
        int s = 0;
        int e = 0;
        // The old end of the text was the empty last line; the appended line fills it, so it
        // starts at that same offset.
        QCOMPARE(text->textAtOffset(before, QAccessible::LineBoundary, &s, &e),
                 QStringLiteral("接收: \n"));
    }

    // With a screen reader listening, it hears of each change: appended text where it went,
    // a new caret and a new selection, text replaced by "CLR".
    void changesAnnounced() {
        // The handler is a plain function pointer, so its lambda can't capture the local list; it
        // reaches it through this static pointer.
        static QList<QStringList>* heard = nullptr;
        QList<QStringList> events;
        heard = &events;
        QAccessible::installUpdateHandler([](QAccessibleEvent* e) {
            QStringList what{QString::number(int(e->type()))};
            if (e->type() == QAccessible::TextInserted) {
                auto* t = static_cast<QAccessibleTextInsertEvent*>(e);
                what << QString::number(t->changePosition()) << t->textInserted();
            } else if (e->type() == QAccessible::TextUpdated) {
                auto* t = static_cast<QAccessibleTextUpdateEvent*>(e);
                what << QString::number(t->changePosition()) << t->textRemoved()
                     << t->textInserted();
            } else if (e->type() == QAccessible::TextCaretMoved) {
                what << QString::number(
                    static_cast<QAccessibleTextCursorEvent*>(e)->cursorPosition());
            } else if (e->type() == QAccessible::TextSelectionChanged) {
                auto* t = static_cast<QAccessibleTextSelectionEvent*>(e);
                what << QString::number(t->selectionStart()) << QString::number(t->selectionEnd());
            } else {
                // Other kinds of event are left out, so that they can't upset the exact list
                // compared below.
                return;
            }
            heard->append(what);
        });
        // As a screen reader's bridge does when one starts listening.
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        // Has to come before the edits, which are to be announced to an active listener.
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
        // Taken before the append, as this is where the inserted text must be reported: 44.
        const int end = int(monitor->length());
        monitor->appendLine(QStringLiteral("接收: "));
        monitor->setSelection(15, 19);
        monitor->setPlainText(QStringLiteral(" "));
        // The handler is removed before the pointer is cleared, so no later event is written
        // through a null pointer.
        QAccessible::installUpdateHandler(nullptr);
        platform->setActive(false);
        heard = nullptr;
        const QString ins = QString::number(int(QAccessible::TextInserted));
        const QString caret = QString::number(int(QAccessible::TextCaretMoved));
        const QString sel = QString::number(int(QAccessible::TextSelectionChanged));
        const QString upd = QString::number(int(QAccessible::TextUpdated));
        // The order counts as well as the contents. The append gives an insertion at 44 and a
        // caret at 49; setPlainText() gives a single update from 0 with the whole old text, not a
        // removal and an insertion.
        QCOMPARE(events,
                 (QList<QStringList>{
                     {ins, QString::number(end), "接收: \n"},
                     {caret, QString::number(end + 5)},
                     {sel, "15", "19"},
                     {upd, "0",
                      "本软件不支持43000波特率\n发送: \n01 03 00 0A 00 01 A4 08\n接收: \n", " "},
                 }));
    }

private:
    std::unique_ptr<MonitorEdit> monitor;
    // Not owned, like text below; both are valid only while monitor lives.
    QAccessibleInterface* iface = nullptr;
    QAccessibleTextInterface* text = nullptr;
};

QTEST_MAIN(MonitorAccessibleTest)
#include "tst_ui_monitoraccessible.moc"
