// SPDX-License-Identifier: MIT
#pragma once
// The monitor: an editable plain-text box that keeps its text compactly (MonitorText: UTF-8
// in chunks, with the start of each line) and paints only the lines in view. A text document
// keeps a block and a text layout for every line, about 440 bytes of heap a line; here a line
// costs its bytes and 8 bytes of index.

#include "ui/widgets/monitortext.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class QMenu;
class QTextLayout;

namespace kt26 {

class MonitorEdit : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit MonitorEdit(QWidget* parent = nullptr);
    ~MonitorEdit() override;

    // Line breaks are stored as '\n': CR LF, LF and CR each become one. The window's log
    // writes CR LF after every line, so its text reads back with '\n' where it wrote CR LF.
    QString toPlainText() const { return text_.toString(); }
    void setPlainText(const QString& text);
    // Appends `line` and a line break, puts the caret at the end and scrolls to it. Costs the
    // same however many lines there are, and leaves no work behind that grows with the lines
    // appended before the next turn of the event loop. An operator's selection is dropped, as
    // the caret has to move to the end.
    void appendLine(const QString& line);
    // As terminals do: while the operator holds a selection or has scrolled up from the last
    // line, appended lines leave the caret, the selection and the view where they are; at the
    // bottom the box follows as appendLine says. Off until set: every append goes to the end.
    void setKeepOperatorPlace(bool keep) { keepPlace_ = keep; }
    bool keepsOperatorPlace() const { return keepPlace_; }
    // The one place the text changes: [from, to) becomes `text`, whose line breaks are
    // normalised; the caret goes after it.
    void replace(qsizetype from, qsizetype to, const QString& text);

    // Lines, counting the (possibly empty) one after the last line break.
    int lineCount() const { return text_.lineCount(); }
    QString lineText(int line) const { return text_.lineText(line); }
    int lineOf(qsizetype position) const { return text_.lineOf(position); }
    qsizetype lineStart(int line) const { return text_.lineStart(line); }
    qsizetype length() const { return text_.length(); }
    // Bytes the text and its index hold (for the benchmarks).
    std::size_t textBytesHeld() const { return text_.bytesHeld(); }

    qsizetype textCursorPosition() const { return caret_; }
    void setTextCursorPosition(qsizetype position);
    bool hasSelection() const { return caret_ != anchor_; }
    qsizetype selectionStart() const { return std::min(caret_, anchor_); }
    qsizetype selectionEnd() const { return std::max(caret_, anchor_); }
    QString selectedText() const;
    // Selects from `anchor` to `position`; the caret goes to `position`.
    void setSelection(qsizetype anchor, qsizetype position);

    // In viewport coordinates: the caret's rectangle, and that of any position.
    QRect cursorRect() const { return cursorRect(caret_); }
    QRect cursorRect(qsizetype position) const;
    qsizetype positionAt(const QPoint& viewportPoint) const;

    bool isReadOnly() const { return false; }
    // 复制, 剪切, 粘贴 and 全选, owned by the caller.
    QMenu* createStandardContextMenu();
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void copy() const;
    void cut();
    void paste();
    void selectAll();
    // The operator's own edits, newest first; appended lines are not edits and stay, and
    // setPlainText ("CLR") forgets them.
    void undo();
    void redo();

public:
    bool isUndoAvailable() const { return !undo_.empty(); }
    bool isRedoAvailable() const { return !redo_.empty(); }

signals:
    void textChanged();
    // Characters removed and added at `position`, as QTextDocument reports them.
    void contentsChange(int position, int removed, int added);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void insertAtCaret(const QString& inserted);
    bool operatorHoldsPlace() const;
    void appendKeepingPlace(const QString& inserted);
    void announceTextChange(qsizetype from, const QString& removed, const QString& inserted);
    void announceCaret();
    bool moveByKey(QKeyEvent* e);
    bool editByKey(QKeyEvent* e);
    void moveCaret(qsizetype position, bool keepAnchor);
    qsizetype lineEnd(int line) const;
    qsizetype previousCharacter(qsizetype position) const;
    qsizetype nextCharacter(qsizetype position) const;
    qsizetype wordStart(qsizetype position) const;
    qsizetype wordEnd(qsizetype position) const;
    qsizetype verticalMove(int lines) const;
    std::unique_ptr<QTextLayout> layoutOf(int line) const;
    int textWidth(QStringView line) const;
    qreal advanceOf(QChar c) const;
    int visibleLines() const;
    int xOf(qsizetype position) const;
    void updateScrollBars();
    void askScrollBarLayout();
    void ensureCaretVisible();
    void updateLines(int first, int last);
    void restartBlink();
    void measureFont();

    MonitorText text_;
    // Advances of the characters measured so far, in the current font, for line widths.
    std::array<qreal, 0x60> asciiAdvance_{};
    mutable std::unordered_map<char16_t, qreal> advances_;
    bool scrollBarLayoutAsked_ = false;
    bool scrolledSincePaint_ = false;
    int lineHeight_ = 1;
    int ascent_ = 0;
    qsizetype caret_ = 0;
    qsizetype anchor_ = 0;
    int preferredX_ = -1; // kept while moving up and down; -1 when unset
    bool caretShown_ = false;
    QString preedit_;
    struct Edit {
        qsizetype from;
        QString removed;
        QString inserted;
    };
    std::vector<Edit> undo_;
    std::vector<Edit> redo_;
    bool recordEdits_ = true;
    bool keepPlace_ = false;
    QBasicTimer blink_; // a widget-own cosmetic timer, as Qt's editors have
};

} // namespace kt26
