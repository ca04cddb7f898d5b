// SPDX-License-Identifier: MIT
// The monitor widget on its own: appending, line breaks, editing by keys, mouse and input
// method, the clipboard, scrolling and painting.

#include "ui/main/layout.h"
#include "ui/widgets/monitoredit.h"

#include <QClipboard>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

using namespace kt26;

namespace {

// `count` lines "line 00", "line 01" ...: line k starts at 8 k.
QString numberedLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines << QStringLiteral("line %1").arg(i, 2, 10, QLatin1Char('0'));
    }
    return lines.join('\n');
}

constexpr int kLineLength = 8; // "line 00" and its break

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type) : type_(type) {
        watched->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == type_;
        return false;
    }

private:
    QEvent::Type type_;
};

} // namespace

class MonitorEditTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        edit = std::make_unique<MonitorEdit>();
        edit->setFont(WindowFont(9));
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->resize(670, 107); // the window's monitor
        edit->show();
        QApplication::setActiveWindow(edit.get());
        edit->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(edit.get()));
    }
    void cleanup() { edit.reset(); }

    // A line costs its text: appending adds exactly it, at the end, and shows the end.
    void appendLine() {
        edit->setPlainText(QStringLiteral("start\n"));
        QList<QList<int>> changes;
        connect(edit.get(), &MonitorEdit::contentsChange, this,
                [&](int at, int removed, int added) {
                    changes << QList<int>{at, removed, added};
                });
        QString expected = QStringLiteral("start\n");
        for (int i = 0; i < 50; ++i) {
            const int end = int(edit->length());
            edit->appendLine(QStringLiteral("frame %1").arg(i));
            expected += QStringLiteral("frame %1\n").arg(i);
            QCOMPARE(changes.last(),
                     (QList<int>{end, 0, int(QString("frame %1\n").arg(i).size())}));
        }
        QCOMPARE(changes.size(), 50);
        QCOMPARE(edit->toPlainText(), expected);
        QCOMPARE(edit->lineCount(), 52);
        QCOMPARE(edit->lineText(50), QStringLiteral("frame 49"));
        QCOMPARE(edit->textCursorPosition(), edit->length());
        QCOMPARE(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum());
        QVERIFY(edit->verticalScrollBar()->maximum() > 0);
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect(edit->lineStart(50))));
    }

    // Lines appended without a turn of the event loop (a busy handler, a flood) leave no work
    // a line behind: the next turn handles a few queued calls, not one for each line, and
    // then shows the end.
    void floodLeavesNoBacklog() {
        edit->setPlainText({});
        QCoreApplication::processEvents();
        EventCounter queued(edit.get(), QEvent::MetaCall);
        for (int i = 0; i < 5000; ++i) {
            edit->appendLine(QStringLiteral("01 03 00 0A 00 01 A4 08"));
        }
        QCoreApplication::processEvents();
        QVERIFY2(queued.count < 5, qPrintable(QString::number(queued.count)));
        QScrollBar* bar = edit->verticalScrollBar();
        QCOMPARE(bar->maximum(), edit->lineCount() - bar->pageStep());
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
    }

    // What is on screen after a flood and after single appends is what the lines draw: the
    // backing store (which the offscreen platform hands out as the screen's picture) matches
    // a fresh rendering of the view.
    void screenAfterFlood() {
        edit->setPlainText({});
        edit->clearFocus(); // no caret blinking in the pictures
        auto screenMatchesRendering = [&] {
            QTest::qWait(20);
            const QPoint at = edit->viewport()->mapTo(edit.get(), QPoint(0, 0));
            const QImage shown =
                QGuiApplication::primaryScreen()
                    ->grabWindow(edit->winId(), at.x(), at.y(), edit->viewport()->width(),
                                 edit->viewport()->height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            const QImage drawn =
                edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return shown == drawn;
        };
        for (int i = 0; i < 50; ++i) {
            edit->appendLine(QStringLiteral("before %1").arg(i));
        }
        QVERIFY(screenMatchesRendering()); // painted: the flood starts from a clean view
        for (int i = 0; i < 300; ++i) {
            edit->appendLine(QStringLiteral("flood %1").arg(i));
        }
        QVERIFY(screenMatchesRendering());
        for (int i = 0; i < 3; ++i) {
            edit->appendLine(QStringLiteral("single %1").arg(i));
            QVERIFY(screenMatchesRendering());
        }
    }

    // A paste of 200,000 lines goes in whole, in one edit, and undoes in one.
    void pasteManyLines() {
        edit->setPlainText(QStringLiteral("before\nafter"));
        edit->setTextCursorPosition(6);
        const QString pasted = QStringList(200000, QStringLiteral("01 03 A4 08")).join('\n');
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->lineCount(), 200001);
        QCOMPARE(edit->lineText(0), QStringLiteral("before01 03 A4 08"));
        QCOMPARE(edit->lineText(199999), QStringLiteral("01 03 A4 08"));
        QCOMPARE(edit->lineText(200000), QStringLiteral("after"));
        QCOMPARE(edit->textCursorPosition(), 6 + pasted.size());
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
        edit->undo();
        QCOMPARE(edit->toPlainText(), QStringLiteral("before\nafter"));
    }

    void lineBreaks_data() {
        QTest::addColumn<QString>("appended");
        QTest::addColumn<QString>("stored");
        QTest::newRow("LF") << "a\nb"
                            << "a\nb\n";
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a\nb\n";
        QTest::newRow("CR") << "a\rb"
                            << "a\nb\n";
        QTest::newRow("CR then CR LF") << "a\r\r\nb"
                                       << "a\n\nb\n";
        QTest::newRow("LF CR") << "a\n\rb"
                               << "a\n\nb\n";
        QTest::newRow("ends with CR LF") << "a\r\n"
                                         << "a\n\n";
        QTest::newRow("none") << "ab"
                              << "ab\n";
        QTest::newRow("empty") << ""
                               << "\n";
    }
    // CR LF, LF and CR each make one break, stored and read back as '\n'.
    void lineBreaks() {
        QFETCH(QString, appended);
        QFETCH(QString, stored);
        edit->setPlainText({});
        edit->appendLine(appended);
        QCOMPARE(edit->toPlainText(), stored);
        QCOMPARE(edit->lineCount(), int(stored.count('\n')) + 1);
        edit->setPlainText(appended);
        QCOMPARE(edit->toPlainText(), stored.chopped(1));
    }

    // Typing, Backspace across a line break, Delete, Enter.
    void editByKeys() {
        edit->setPlainText(QStringLiteral("ab\ncd"));
        edit->setTextCursorPosition(3); // before "cd"
        QTest::keyClick(edit.get(), Qt::Key_Backspace);
        QCOMPARE(edit->toPlainText(), QStringLiteral("abcd"));
        QCOMPARE(edit->lineCount(), 1);
        QCOMPARE(edit->textCursorPosition(), 2);
        QTest::keyClick(edit.get(), Qt::Key_Delete);
        QCOMPARE(edit->toPlainText(), QStringLiteral("abd"));
        QTest::keyClicks(edit.get(), "XY");
        QCOMPARE(edit->toPlainText(), QStringLiteral("abXYd"));
        QTest::keyClick(edit.get(), Qt::Key_Return);
        QCOMPARE(edit->toPlainText(), QStringLiteral("abXY\nd"));
        QCOMPARE(edit->lineCount(), 2);
        QCOMPARE(edit->lineText(1), QStringLiteral("d"));
        QCOMPARE(edit->textCursorPosition(), 5);
        QTest::keyClick(edit.get(), Qt::Key_Backspace);
        QTest::keyClick(edit.get(), Qt::Key_Backspace);
        QCOMPARE(edit->toPlainText(), QStringLiteral("abXd"));
        edit->setTextCursorPosition(0);
        QTest::keyClick(edit.get(), Qt::Key_Backspace); // nothing before the start
        QTest::keyClick(edit.get(), Qt::Key_End);
        QTest::keyClick(edit.get(), Qt::Key_Delete); // nothing after the end
        QCOMPARE(edit->toPlainText(), QStringLiteral("abXd"));
    }

    void navigation_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("anchor");
        const int l3 = 3 * kLineLength;
        const int end = 40 * kLineLength - 1;
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Right") << l3 + 2 << int(Qt::Key_Right) << none << l3 + 3 << l3 + 3;
        QTest::newRow("Left") << l3 + 2 << int(Qt::Key_Left) << none << l3 + 1 << l3 + 1;
        QTest::newRow("Left over a break") << l3 << int(Qt::Key_Left) << none << l3 - 1 << l3 - 1;
        QTest::newRow("Right at the end") << end << int(Qt::Key_Right) << none << end << end;
        QTest::newRow("Home") << l3 + 4 << int(Qt::Key_Home) << none << l3 << l3;
        QTest::newRow("End") << l3 + 4 << int(Qt::Key_End) << none << l3 + 7 << l3 + 7;
        QTest::newRow("Down") << l3 + 4 << int(Qt::Key_Down) << none << l3 + 12 << l3 + 12;
        QTest::newRow("Up") << l3 + 4 << int(Qt::Key_Up) << none << l3 - 4 << l3 - 4;
        QTest::newRow("Up on the first line") << 3 << int(Qt::Key_Up) << none << 0 << 0;
        QTest::newRow("Down on the last line")
            << end - 3 << int(Qt::Key_Down) << none << end << end;
        QTest::newRow("Ctrl+Home") << l3 + 4 << int(Qt::Key_Home) << ctrl << 0 << 0;
        QTest::newRow("Ctrl+End") << l3 + 4 << int(Qt::Key_End) << ctrl << end << end;
        QTest::newRow("Ctrl+Right") << l3 << int(Qt::Key_Right) << ctrl << l3 + 5 << l3 + 5;
        QTest::newRow("Ctrl+Left") << l3 + 7 << int(Qt::Key_Left) << ctrl << l3 + 5 << l3 + 5;
        QTest::newRow("Shift+Right") << l3 + 2 << int(Qt::Key_Right) << shift << l3 + 3 << l3 + 2;
        QTest::newRow("Shift+Down") << l3 + 2 << int(Qt::Key_Down) << shift << l3 + 10 << l3 + 2;
        QTest::newRow("Shift+End") << l3 + 2 << int(Qt::Key_End) << shift << l3 + 7 << l3 + 2;
        QTest::newRow("Shift+Ctrl+Home")
            << l3 + 2 << int(Qt::Key_Home) << (shift | ctrl) << 0 << l3 + 2;
    }
    void navigation() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, caret);
        QFETCH(int, anchor);
        edit->setPlainText(numberedLines(40));
        edit->setTextCursorPosition(start);
        QTest::keyClick(edit.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->textCursorPosition(), caret);
        QCOMPARE(edit->selectionStart(), std::min(caret, anchor));
        QCOMPARE(edit->selectionEnd(), std::max(caret, anchor));
        // The caret is always in view.
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
    }

    // A page is the lines in view; the column is kept.
    void pages() {
        edit->setPlainText(numberedLines(40));
        const int page = edit->verticalScrollBar()->pageStep();
        QVERIFY(page >= 2 && page < 20);
        edit->setTextCursorPosition(3 * kLineLength + 4);
        QTest::keyClick(edit.get(), Qt::Key_PageDown);
        QCOMPARE(edit->textCursorPosition(), (3 + page) * kLineLength + 4);
        QTest::keyClick(edit.get(), Qt::Key_PageUp);
        QCOMPARE(edit->textCursorPosition(), 3 * kLineLength + 4);
        QTest::keyClick(edit.get(), Qt::Key_PageUp); // less than a page above: the first line
        QCOMPARE(edit->textCursorPosition(), 4);
        QTest::keyClick(edit.get(), Qt::Key_PageUp); // on the first line: its start
        QCOMPARE(edit->textCursorPosition(), 0);
    }

    // Up and down keep the column the caret had, across a shorter line.
    void verticalKeepsColumn() {
        edit->setPlainText(QStringLiteral("abcdef\nab\nabcdef"));
        edit->setTextCursorPosition(5);
        QTest::keyClick(edit.get(), Qt::Key_Down);
        QCOMPARE(edit->textCursorPosition(), 9); // the end of "ab"
        QTest::keyClick(edit.get(), Qt::Key_Down);
        QCOMPARE(edit->textCursorPosition(), 15);
    }

    // Select, cut, paste and copy through the system clipboard; typing replaces a selection.
    void clipboard() {
        QClipboard* clipboard = QGuiApplication::clipboard();
        edit->setPlainText(QStringLiteral("01 03 A4\nnext"));
        edit->setTextCursorPosition(0);
        QTest::keyClick(edit.get(), Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(edit->selectedText(), QStringLiteral("01 03 A4"));
        QTest::keyClick(edit.get(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("01 03 A4"));
        QCOMPARE(edit->toPlainText(), QStringLiteral("\nnext"));
        QVERIFY(!edit->hasSelection());
        QTest::keyClick(edit.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QStringLiteral("\nnext01 03 A4"));
        QCOMPARE(edit->textCursorPosition(), edit->length());

        clipboard->setText(QStringLiteral("two\r\nlines"));
        edit->setTextCursorPosition(0);
        QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QStringLiteral("two\nlines\nnext01 03 A4"));
        QCOMPARE(edit->lineCount(), 3);

        QTest::keyClick(edit.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit->selectedText(), edit->toPlainText());
        QTest::keyClick(edit.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("two\nlines\nnext01 03 A4"));
        QTest::keyClicks(edit.get(), "z");
        QCOMPARE(edit->toPlainText(), QStringLiteral("z"));
        QCOMPARE(edit->lineCount(), 1);
    }

    void click_data() {
        QTest::addColumn<bool>("scrolledToEnd");
        QTest::addColumn<int>("row"); // in view
        QTest::addColumn<int>("column");
        QTest::newRow("top, first row") << false << 0 << 4;
        QTest::newRow("top, third row") << false << 2 << 5;
        QTest::newRow("end, first row") << true << 0 << 3;
        QTest::newRow("end, last row") << true << -1 << 2;
    }
    // A click puts the caret at the character under the pointer, on the line shown there.
    void click() {
        QFETCH(bool, scrolledToEnd);
        QFETCH(int, row);
        QFETCH(int, column);
        edit->setPlainText(numberedLines(40));
        if (scrolledToEnd) {
            edit->setTextCursorPosition(edit->length());
        }
        const int top = edit->verticalScrollBar()->value();
        QCOMPARE(top, scrolledToEnd ? edit->verticalScrollBar()->maximum() : 0);
        const int line = row >= 0 ? top + row : edit->lineCount() - 1;
        const qsizetype target = edit->lineStart(line) + column;
        QVERIFY(edit->textCursorPosition() != target);
        const QRect at = edit->cursorRect(target);
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at.center() + QPoint(1, 0));
        QCOMPARE(edit->textCursorPosition(), target);
        QVERIFY(!edit->hasSelection());
    }

    // Drag and shift-click select; a double click selects the word.
    void mouseSelection() {
        edit->setPlainText(QStringLiteral("发送: \n01 03 00 0A A4 08"));
        auto point = [&](qsizetype p) { return edit->cursorRect(p).center() + QPoint(1, 0); };
        const qsizetype frame = edit->lineStart(1);
        QTest::mousePress(edit->viewport(), Qt::LeftButton, {}, point(frame + 3));
        QMouseEvent move(QEvent::MouseMove, point(frame + 8),
                         edit->viewport()->mapToGlobal(point(frame + 8)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit->viewport(), &move);
        QTest::mouseRelease(edit->viewport(), Qt::LeftButton, {}, point(frame + 8));
        QCOMPARE(edit->selectedText(), QStringLiteral("03 00"));

        QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::ShiftModifier, point(1));
        QCOMPARE(edit->selectedText(), QStringLiteral("送: \n01 "));

        QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, point(frame + 10));
        QCOMPARE(edit->selectedText(), QStringLiteral("0A"));
    }

    // 复制, 剪切, 粘贴, 全选: enabled when they can act, and acting on the text.
    void contextMenu() {
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        edit->setPlainText(QStringLiteral("01 03"));
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QStringList texts;
        QList<bool> enabled;
        for (QAction* a : menu->actions()) {
            texts << a->text();
            enabled << a->isEnabled();
        }
        QCOMPARE(texts, QStringList({"撤销", "重做", "", "复制", "剪切", "粘贴", "", "全选"}));
        QCOMPARE(enabled, QList<bool>({false, false, true, false, false, true, true, true}));
        menu->actions().at(7)->trigger();
        QCOMPARE(edit->selectedText(), QStringLiteral("01 03"));

        menu.reset(edit->createStandardContextMenu());
        QVERIFY(menu->actions().at(4)->isEnabled());
        menu->actions().at(4)->trigger(); // 剪切
        QCOMPARE(edit->toPlainText(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("01 03"));
        menu->actions().at(5)->trigger(); // 粘贴
        QCOMPARE(edit->toPlainText(), QStringLiteral("01 03"));

        menu.reset(edit->createStandardContextMenu());
        QVERIFY(menu->actions().at(0)->isEnabled());
        menu->actions().at(0)->trigger(); // 撤销: the paste
        QCOMPARE(edit->toPlainText(), QString());
    }

    // The operator's edits undo and redo in order; lines the log appends meanwhile are not
    // edits and stay; "CLR" (setPlainText) forgets the history.
    void undoRedo() {
        edit->setPlainText(QStringLiteral("01 03\n"));
        edit->setTextCursorPosition(2);
        QTest::keyClicks(edit.get(), "ab");
        QTest::keyClick(edit.get(), Qt::Key_Backspace);
        QCOMPARE(edit->toPlainText(), QStringLiteral("01a 03\n"));
        edit->appendLine(QStringLiteral("接收:"));
        QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->toPlainText(), QStringLiteral("01ab 03\n接收:\n"));
        edit->undo();
        edit->undo();
        QCOMPARE(edit->toPlainText(), QStringLiteral("01 03\n接收:\n"));
        QVERIFY(!edit->isUndoAvailable());
        edit->undo(); // nothing left: no change
        QCOMPARE(edit->toPlainText(), QStringLiteral("01 03\n接收:\n"));
        QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(edit->toPlainText(), QStringLiteral("01a 03\n接收:\n"));
        // A new edit drops what could be redone.
        QTest::keyClicks(edit.get(), "x");
        QVERIFY(!edit->isRedoAvailable());
        QCOMPARE(edit->toPlainText(), QStringLiteral("01ax 03\n接收:\n"));
        edit->setPlainText(QStringLiteral(" "));
        QVERIFY(!edit->isUndoAvailable());
    }

    // A Chinese input method: a preedit shows without changing the text; the commit inserts.
    void inputMethod() {
        edit->setPlainText(QStringLiteral("温度\n值"));
        edit->setTextCursorPosition(4); // after "值"
        QVERIFY(edit->inputMethodQuery(Qt::ImEnabled).toBool());
        QInputMethodEvent preedit(QStringLiteral("wendu"), {});
        QApplication::sendEvent(edit.get(), &preedit);
        QCOMPARE(edit->toPlainText(), QStringLiteral("温度\n值"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("读取"));
        QApplication::sendEvent(edit.get(), &commit);
        QCOMPARE(edit->toPlainText(), QStringLiteral("温度\n值读取"));
        QCOMPARE(edit->textCursorPosition(), 6);
        QCOMPARE(edit->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
        QCOMPARE(edit->inputMethodQuery(Qt::ImSurroundingText).toString(),
                 QStringLiteral("值读取"));
        const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QCOMPARE(caret, edit->cursorRect().translated(edit->viewport()->pos()));
        // A commit that replaces the two characters before the caret.
        QInputMethodEvent replace;
        replace.setCommitString(QStringLiteral("数据"), -2, 2);
        QApplication::sendEvent(edit.get(), &replace);
        QCOMPARE(edit->toPlainText(), QStringLiteral("温度\n值数据"));
    }

    // The log puts the caret at the end, so an operator's selection is dropped; the text
    // they typed stays.
    void appendDropsSelection() {
        edit->setPlainText(QStringLiteral("one\ntwo\n"));
        edit->setTextCursorPosition(0);
        QTest::keyClicks(edit.get(), "x");
        edit->setSelection(1, 3);
        QCOMPARE(edit->selectedText(), QStringLiteral("on"));
        edit->appendLine(QStringLiteral("three"));
        QVERIFY(!edit->hasSelection());
        QCOMPARE(edit->textCursorPosition(), edit->length());
        QCOMPARE(edit->toPlainText(), QStringLiteral("xone\ntwo\nthree\n"));
    }

    // The horizontal scroll bar is there only while a line is wider than the view.
    void horizontalScrollBar() {
        QScrollBar* bar = edit->horizontalScrollBar();
        edit->setPlainText(QStringLiteral("short\n"));
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(!bar->isVisible());
        edit->appendLine(QString(300, QLatin1Char('A')));
        QVERIFY(bar->maximum() > 0);
        QTRY_VERIFY(bar->isVisible()); // Qt lays the scroll bars out on its next event
        QCOMPARE(bar->value(), 0);     // the caret is at the start of the last line
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
        QTest::keyClick(edit.get(), Qt::Key_Up);
        QTest::keyClick(edit.get(), Qt::Key_End);
        QVERIFY(bar->value() > 0);
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
        edit->setSelection(edit->lineStart(1), edit->lineStart(1) + 300);
        QTest::keyClick(edit.get(), Qt::Key_Delete);
        QCOMPARE(edit->toPlainText(), QStringLiteral("short\n\n"));
        QCOMPARE(bar->maximum(), 0);
        QTRY_VERIFY(!bar->isVisible());
    }

    void painting_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("100,000") << 100000;
    }
    // The lines in view are drawn, below the last line nothing is.
    void painting() {
        QFETCH(int, lines);
        edit->setPlainText({});
        for (int i = 0; i < lines; ++i) {
            edit->appendLine(QStringLiteral("01 03 00 0A 00 01 A4 08"));
        }
        QCOMPARE(edit->lineCount(), lines + 1);
        edit->clearFocus(); // no caret in the picture
        const QImage image = edit->viewport()->grab().toImage();
        QVERIFY(!image.isNull());
        const QColor base = edit->palette().color(QPalette::Base);
        const int lineHeight = edit->cursorRect().height();
        auto inkInRows = [&](int fromY, int toY) {
            for (int y = std::max(0, fromY); y < std::min(image.height(), toY); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixelColor(x, y) != base) {
                        return true;
                    }
                }
            }
            return false;
        };
        const QRect last = edit->cursorRect(edit->length());
        QCOMPARE(inkInRows(last.top() - lineHeight, last.top()), lines > 0);
        QVERIFY(!inkInRows(last.top(), image.height()));
    }

private:
    std::unique_ptr<MonitorEdit> edit;
};

QTEST_MAIN(MonitorEditTest)
#include "tst_ui_monitoredit.moc"
