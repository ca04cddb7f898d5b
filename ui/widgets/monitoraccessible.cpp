// SPDX-License-Identifier: MIT
#include "ui/widgets/monitoraccessible.h"

#include "ui/widgets/monitoredit.h"

#include <QScrollBar>
#include <algorithm>

namespace kt26 {

// Answers accessibility queries about a MonitorEdit by asking the widget at each call; no text,
// caret or selection is kept here. Offsets count characters from the start of the text, with each
// line break as one, and incoming ones are clamped to the text before the line index is used. Line
// queries go through lineWithBreak(), while other boundaries fall to Qt's default search. The
// geometry methods convert between the viewport and the screen. InstallMonitorAccessible()
// registers the factory through which Qt creates these objects.
MonitorAccessible::MonitorAccessible(MonitorEdit* monitor)
    : QAccessibleWidget(monitor, QAccessible::EditableText) {}

MonitorEdit* MonitorAccessible::monitor() const {
    // The constructor accepts nothing but a MonitorEdit, so the widget's type is known without a
    // checked cast.
    return static_cast<MonitorEdit*>(widget());
}

void* MonitorAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The result is a void pointer, so the cast to the text base has to happen here: as the
        // second base it lies at another address than the object's start.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MonitorAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !monitor()->isReadOnly();
    s.readOnly = monitor()->isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString MonitorAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) {
        return monitor()->toPlainText();
    }
    return QAccessibleWidget::text(t);
}

// ---- selection and caret --------------------------------------------------------------------

void MonitorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // Without a selection, or for an index other than 0, both offsets stay 0.
    if (selectionIndex == 0 && monitor()->hasSelection()) {
        *startOffset = int(monitor()->selectionStart());
        *endOffset = int(monitor()->selectionEnd());
    }
}

int MonitorAccessible::selectionCount() const {
    return monitor()->hasSelection() ? 1 : 0;
}

// One selection at a time, as the box has.
void MonitorAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void MonitorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        // The caret is set to where it already stands; the removal relies on that call to drop the
        // selection.
        monitor()->setTextCursorPosition(monitor()->textCursorPosition());
    }
}

void MonitorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        monitor()->setSelection(startOffset, endOffset);
    }
}

int MonitorAccessible::cursorPosition() const {
    return int(monitor()->textCursorPosition());
}

void MonitorAccessible::setCursorPosition(int position) {
    monitor()->setTextCursorPosition(position);
}

// ---- text -----------------------------------------------------------------------------------

int MonitorAccessible::characterCount() const {
    return int(monitor()->length());
}

// Built from the lines it spans, so a screen reader reading near the end of a long monitor
// does not copy the whole text.
QString MonitorAccessible::text(int startOffset, int endOffset) const {
    const MonitorEdit* m = monitor();
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, m->length());
    // The lower bound is `from`, so an end before the start gives an empty string instead of a
    // negative length.
    const qsizetype to = std::clamp<qsizetype>(endOffset, from, m->length());
    QString out;
    for (int line = m->lineOf(from); line < m->lineCount() && m->lineStart(line) < to; ++line) {
        QString piece = m->lineText(line);
        // Every line but the last ends in a break, which has to be counted for the offsets to
        // match lineStart().
        if (line + 1 < m->lineCount()) {
            piece += QLatin1Char('\n');
        }
        const qsizetype start = m->lineStart(line);
        // Cuts the line to the part inside the range, in offsets of its own. With "ab", a break
        // and "cd", the range 1 to 4 takes 1 to 3 of the first line and 0 to 1 of the second: "b",
        // the break, "c".
        const qsizetype a = std::max(from, start) - start;
        const qsizetype b = std::min(to, start + piece.size()) - start;
        out += piece.mid(a, b - a);
    }
    return out;
}

// The end offset is exclusive and includes the break, so one line's end is the next one's start:
// "ab" and its break run from 0 to 3, and the next line begins at 3. Callers pass a line that
// exists.
QString MonitorAccessible::lineWithBreak(int line, int* startOffset, int* endOffset) const {
    const MonitorEdit* m = monitor();
    QString text = m->lineText(line);
    if (line + 1 < m->lineCount()) {
        text += QLatin1Char('\n');
    }
    *startOffset = int(m->lineStart(line));
    *endOffset = *startOffset + int(text.size());
    return text;
}

QString MonitorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    if (boundaryType != QAccessible::LineBoundary) {
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    // The text's length is itself a valid offset, that of a caret after the last character; a
    // negative one counts as 0.
    const int at = std::clamp(offset, 0, characterCount());
    return lineWithBreak(monitor()->lineOf(at), startOffset, endOffset);
}

QString MonitorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    if (boundaryType != QAccessible::LineBoundary) {
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset,
                                                          endOffset);
    }
    const int line = monitor()->lineOf(std::clamp(offset, 0, characterCount()));
    // Nothing comes before the first line: an empty string with both offsets -1 says so.
    if (line == 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return lineWithBreak(line - 1, startOffset, endOffset);
}

QString MonitorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    if (boundaryType != QAccessible::LineBoundary) {
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset,
                                                         endOffset);
    }
    const int line = monitor()->lineOf(std::clamp(offset, 0, characterCount()));
    // The last line has no successor, and the answer is the same as for a missing line before.
    if (line + 1 >= monitor()->lineCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return lineWithBreak(line + 1, startOffset, endOffset);
}

// No formatting is reported: the string is empty, and so is the range, at the clamped offset.
QString MonitorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = std::clamp(offset, 0, characterCount());
    return {};
}

// ---- geometry -------------------------------------------------------------------------------

QRect MonitorAccessible::characterRect(int offset) const {
    const MonitorEdit* m = monitor();
    const qsizetype at = std::clamp<qsizetype>(offset, 0, m->length());
    const QRect left = m->cursorRect(at);
    // A character is as wide as the distance from its caret position to the next: carets at x 10
    // and 18 give 8 px. At the end of the text both are the same, and the minimum of 1 px keeps
    // the rectangle from being empty.
    const QRect right = m->cursorRect(std::min(at + 1, m->length()));
    QRect r(left.topLeft(), QSize(std::max(1, right.left() - left.left()), left.height()));
    // After a break the next caret is on another line, so the distance between the two says
    // nothing about width.
    if (m->lineOf(std::min(at + 1, m->length())) != m->lineOf(at)) {
        r.setWidth(left.height() / 2); // the break, as wide as a narrow character
    }
    // Accessibility clients work in screen coordinates, the caret rectangles in those of the
    // viewport.
    return QRect(m->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int MonitorAccessible::offsetAtPoint(const QPoint& point) const {
    const MonitorEdit* m = monitor();
    const QPoint local = m->viewport()->mapFromGlobal(point);
    // Scroll bars and frame lie outside the viewport, so a point on them belongs to no character.
    if (!m->viewport()->rect().contains(local)) {
        return -1;
    }
    return int(m->positionAt(local));
}

// The end goes in first, the reverse of setSelection(), so the selection runs backwards from
// endIndex to startIndex.
void MonitorAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // Moving the caret there scrolls it into view; the selection marks the substring.
    monitor()->setSelection(endIndex, startIndex);
}

namespace {

// Qt calls this with the class names of an object's inheritance chain, namespace included. Null
// leaves the object to other factories; a returned interface belongs to Qt's accessibility cache.
QAccessibleInterface* monitorFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("kt26::MonitorEdit")) {
        if (auto* monitor = qobject_cast<MonitorEdit*>(object)) {
            return new MonitorAccessible(monitor);
        }
    }
    return nullptr;
}

} // namespace

void InstallMonitorAccessible() {
    // The initialiser of a local static runs once, at the first call, so each further monitor can
    // call this without effect.
    static const bool installed = [] {
        QAccessible::installFactory(monitorFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kt26
