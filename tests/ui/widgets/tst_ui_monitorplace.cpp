// SPDX-License-Identifier: MIT
// The monitor keeps the operator's place: with a selection held or the view scrolled up,
// appended lines leave the selection, the caret and the view alone; at the bottom the view
// follows the new lines.

#include "ui/widgets/monitoredit.h"

#include <QScrollBar>
#include <QtTest>

using namespace kt26;

class MonitorPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        edit = std::make_unique<MonitorEdit>();
        edit->resize(300, 120);
        edit->setKeepOperatorPlace(true);
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit.get()));
        for (int i = 0; i < 100; ++i) {
            edit->appendLine(QStringLiteral("line %1").arg(i));
        }
        QVERIFY(bar()->maximum() > 0);
        QCOMPARE(bar()->value(), bar()->maximum());
    }
    void cleanup() { edit.reset(); }

    // How the operator holds the place, and whether the view then follows new lines.
    void appendedLines_data() {
        QTest::addColumn<bool>("select");
        QTest::addColumn<int>("scrollUp"); // lines
        QTest::addColumn<bool>("follows");
        QTest::newRow("at the bottom") << false << 0 << true;
        QTest::newRow("selection at the bottom") << true << 0 << false;
        QTest::newRow("scrolled up") << false << 30 << false;
        QTest::newRow("scrolled up one line") << false << 1 << false;
        QTest::newRow("selection, scrolled up") << true << 30 << false;
    }
    void appendedLines() {
        QFETCH(bool, select);
        QFETCH(int, scrollUp);
        QFETCH(bool, follows);
        const qsizetype anchor = edit->lineStart(40) + 5;
        const qsizetype caret = edit->lineStart(42) + 2;
        if (select) {
            edit->setSelection(anchor, caret);
            bar()->setValue(bar()->maximum()); // the selection scrolled it; back at the end
        }
        bar()->setValue(bar()->maximum() - scrollUp);
        const int view = bar()->value();
        const qsizetype caretBefore = edit->textCursorPosition();
        const QString selected = edit->selectedText();
        for (int i = 0; i < 500; ++i) {
            edit->appendLine(QStringLiteral("new %1").arg(i));
        }
        QCOMPARE(edit->lineText(edit->lineCount() - 2), QStringLiteral("new 499"));
        if (follows) {
            QCOMPARE(bar()->value(), bar()->maximum());
            QCOMPARE(edit->textCursorPosition(), edit->length());
            QVERIFY(edit->viewport()->rect().contains(edit->cursorRect()));
            return;
        }
        QCOMPARE(bar()->value(), view);
        QCOMPARE(edit->textCursorPosition(), caretBefore);
        QCOMPARE(edit->hasSelection(), select);
        QCOMPARE(edit->selectedText(), selected);
        if (select) {
            QCOMPARE(edit->selectionStart(), anchor);
            QCOMPARE(edit->selectionEnd(), caret);
        }
    }

    // Back at the bottom with nothing selected, the view follows again.
    void followsAgainAtTheBottom() {
        edit->setSelection(edit->lineStart(10), edit->lineStart(11));
        bar()->setValue(20);
        edit->appendLine(QStringLiteral("held"));
        QCOMPARE(bar()->value(), 20);
        edit->setTextCursorPosition(edit->length()); // a click at the end: no selection
        QCOMPARE(bar()->value(), bar()->maximum());
        edit->appendLine(QStringLiteral("followed"));
        QCOMPARE(bar()->value(), bar()->maximum());
        QCOMPARE(edit->textCursorPosition(), edit->length());
        QCOMPARE(edit->lineText(edit->lineCount() - 2), QStringLiteral("followed"));
    }

    // Lines appended below a held view are there when the operator scrolls down to them.
    void heldViewShowsNewLinesWhenScrolledTo() {
        bar()->setValue(0);
        edit->appendLine(QStringLiteral("far below"));
        bar()->setValue(bar()->maximum());
        const int last = edit->lineCount() - 2;
        QVERIFY(edit->viewport()->rect().contains(edit->cursorRect(edit->lineStart(last))));
        QCOMPARE(edit->lineText(last), QStringLiteral("far below"));
    }

private:
    QScrollBar* bar() const { return edit->verticalScrollBar(); }
    std::unique_ptr<MonitorEdit> edit;
};

QTEST_MAIN(MonitorPlaceTest)
#include "tst_ui_monitorplace.moc"
