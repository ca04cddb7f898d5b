// SPDX-License-Identifier: MIT
#include "ui/widgets/monitoredit.h"

#include "ui/widgets/monitoraccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QtMath>

namespace kt26 {

namespace {

// Shows and edits plain text in a scroll area, one row to a text line and no wrapping. Typing,
// deleting, undo, redo and appends that follow the end run through replace, which brings text_,
// the caret and the bars up to date before it emits its signals. Keys and mouse become positions
// that moveCaret applies. The vertical bar counts lines and the horizontal one pixels, and
// painting and hit testing both start from their values. Line layouts are built on demand, while
// the font's measures are kept and must be renewed before the bars.
constexpr int kMargin = 4;          // pixels left of the text, as a text box leaves
constexpr int kHorizontalStep = 20; // pixels a scroll-bar arrow moves
constexpr int kCaretWidth = 1;
constexpr std::size_t kUndoLimit = 1000; // edits remembered

// The context menu, written in the window's source language and shown in the program's.
constexpr char kMenuContext[] = "MonitorEdit";
// QT_TRANSLATE_NOOP only marks the text for extraction; the lookup happens when the menu is built.
// The context written here must equal kMenuContext, or the lookup finds nothing and the source
// text is shown.
constexpr char kMenuUndo[] = QT_TRANSLATE_NOOP("MonitorEdit", "撤销");
constexpr char kMenuRedo[] = QT_TRANSLATE_NOOP("MonitorEdit", "重做");
constexpr char kMenuCopy[] = QT_TRANSLATE_NOOP("MonitorEdit", "复制");
constexpr char kMenuCut[] = QT_TRANSLATE_NOOP("MonitorEdit", "剪切");
constexpr char kMenuPaste[] = QT_TRANSLATE_NOOP("MonitorEdit", "粘贴");
constexpr char kMenuSelectAll[] = QT_TRANSLATE_NOOP("MonitorEdit", "全选");

// Line positions count a break as one '\n', so text passes through here before it is stored.
// "a\r\nb\rc" becomes "a\nb\nc".
QString normalised(const QString& text) {
    if (!text.contains(QLatin1Char('\r'))) {
        return text;
    }
    QString out = text;
    // The pairs go first: with the lone '\r' replaced before them, "\r\n" would turn into two
    // breaks.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// Ideographs count as letters, so an unbroken run of Chinese text is treated as one word.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

MonitorEdit::MonitorEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallMonitorAccessible();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(kHorizontalStep);
    // The font is measured before the bars are set, since visibleLines divides by lineHeight_.
    measureFont();
    updateScrollBars();
}

MonitorEdit::~MonitorEdit() = default;

// ---- text ---------------------------------------------------------------------------------

void MonitorEdit::setPlainText(const QString& text) {
    // Both histories hold positions in the old text, which mean nothing in the new one.
    undo_.clear();
    redo_.clear();
    const qsizetype removed = text_.length();
    // Copied before assign discards it, and only while a screen reader listens, since a long text
    // would be costly to copy for nothing.
    const QString old = QAccessible::isActive() ? text_.toString() : QString();
    const QString assigned = normalised(text);
    text_.assign(assigned);
    caret_ = anchor_ = 0;
    // Any negative value means that no column is remembered for vertical moves.
    preferredX_ = -1;
    // The ranges must fit the new text before the values go back to the top left.
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    restartBlink();
    announceTextChange(0, old, assigned);
    emit contentsChange(0, int(removed), int(text_.length()));
    emit textChanged();
}

void MonitorEdit::appendLine(const QString& line) {
    // Appended lines only add after every position an edit remembers, so the history holds.
    const QScopedValueRollback noRecord(recordEdits_, false);
    if (keepPlace_ && operatorHoldsPlace()) {
        // appendKeepingPlace stores what it is given, so the breaks are normalised here; replace
        // does that for itself on the other path.
        appendKeepingPlace(normalised(line + QLatin1Char('\n')));
        return;
    }
    // replace leaves the caret at the end of the insertion and scrolls to it, which is what makes
    // the view follow new lines.
    replace(text_.length(), text_.length(), line + QLatin1Char('\n'));
}

// The range of the vertical bar follows the text at once (only its layout waits for the
// event loop), so a view above the last line is seen here.
bool MonitorEdit::operatorHoldsPlace() const {
    const QScrollBar* v = verticalScrollBar();
    // A selection holds the place even at the very bottom, because replace would collapse it.
    return hasSelection() || v->value() < v->maximum();
}

// Positions before the end stay what they were, so the caret and the selection need nothing;
// the bars' ranges grow under unchanged values, and only new lines already in view are drawn.
void MonitorEdit::appendKeepingPlace(const QString& inserted) {
    const qsizetype from = text_.length();
    const int first = lineCount() - 1;
    text_.replace(from, from, inserted);
    updateScrollBars();
    updateLines(first, lineCount() - 1);
    announceTextChange(from, {}, inserted);
    emit contentsChange(int(from), 0, int(inserted.size()));
    emit textChanged();
}

// Screen readers hear of changes only while one listens: the removed text is not copied
// otherwise.
void MonitorEdit::announceTextChange(qsizetype from, const QString& removed,
                                     const QString& inserted) {
    if (!QAccessible::isActive()) {
        return;
    }
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, int(from), inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, int(from), removed);
        QAccessible::updateAccessibility(&event);
    } else {
        // Reached when both sides hold text, as when "b" is overwritten by "XY"; a screen reader
        // then gets one update, not a removal and an insertion.
        QAccessibleTextUpdateEvent event(this, int(from), removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void MonitorEdit::announceCaret() {
    if (!QAccessible::isActive()) {
        return;
    }
    if (hasSelection()) {
        QAccessibleTextSelectionEvent event(this, int(selectionStart()), int(selectionEnd()));
        // The two ends are given in text order, so the caret is named separately: after selecting
        // backwards it stands at the start.
        event.setCursorPosition(int(caret_));
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextCursorEvent event(this, int(caret_));
        QAccessible::updateAccessibility(&event);
    }
}

// Swaps the range [from, to) for the given text, puts the caret behind it and drops the selection.
// Expects 0 <= from <= to <= length, as no clamping is done here. Signals come last, so a slot
// that reads the text or the caret sees the finished state.
void MonitorEdit::replace(qsizetype from, qsizetype to, const QString& text) {
    const QString inserted = normalised(text);
    // Typing and appending at the caret repaint only the lines they touch.
    const bool atCaret = !hasSelection() && (caret_ == from || caret_ == to);
    // Both line numbers must be taken while the old text is in place; afterwards the position in
    // to may lie on another line or past the end.
    const int first = lineOf(from);
    const int last = lineOf(to);

    // Has to be copied before text_.replace. An edit that is neither recorded nor heard by a
    // screen reader skips the copy.
    const QString removed =
        recordEdits_ || (QAccessible::isActive() && to > from) ? text_.text(from, to) : QString();
    if (recordEdits_) {
        undo_.push_back({from, removed, inserted});
        // Past the limit the oldest edit is dropped from the front; the later ones still undo
        // correctly, since undo works from the back.
        if (undo_.size() > kUndoLimit) {
            undo_.erase(undo_.begin());
        }
        // A new edit changes the text that the undone edits were to be applied to, so they can't
        // be redone any more.
        redo_.clear();
    }
    text_.replace(from, to, inserted);
    const int newLast = first + int(inserted.count(QLatin1Char('\n')));

    caret_ = anchor_ = from + inserted.size();
    preferredX_ = -1;
    updateScrollBars();
    ensureCaretVisible();
    if (atCaret) {
        updateLines(first, newLast == last ? newLast : lineCount() - 1);
    } else {
        viewport()->update();
    }
    restartBlink();
    announceTextChange(from, removed, inserted);
    announceCaret();
    emit contentsChange(int(from), int(to - from), int(inserted.size()));
    emit textChanged();
}

void MonitorEdit::insertAtCaret(const QString& inserted) {
    // With no selection both ends are the caret, so this inserts; with one it overwrites, and an
    // empty text deletes the selection.
    replace(selectionStart(), selectionEnd(), inserted);
}

qsizetype MonitorEdit::lineEnd(int line) const {
    // The position in front of the line's break, or the end of the text for the last line.
    return text_.lineStart(line) + text_.lineLength(line);
}

// ---- caret and selection ------------------------------------------------------------------

void MonitorEdit::setTextCursorPosition(qsizetype position) {
    // Forgets the column of earlier vertical moves, so the next one starts from this position.
    preferredX_ = -1;
    moveCaret(position, false);
}

void MonitorEdit::setSelection(qsizetype anchor, qsizetype position) {
    // The anchor is clamped here because moveCaret clamps only the caret. A position below the
    // anchor is allowed and selects backwards.
    anchor_ = std::clamp<qsizetype>(anchor, 0, text_.length());
    preferredX_ = -1;
    moveCaret(position, true);
}

QString MonitorEdit::selectedText() const {
    return text_.text(selectionStart(), selectionEnd());
}

// Leaves preferredX_ alone, so a run of vertical moves keeps its column; callers that place the
// caret in another way reset it first. With keepAnchor the text between the anchor and the new
// caret becomes the selection.
void MonitorEdit::moveCaret(qsizetype position, bool keepAnchor) {
    caret_ = std::clamp<qsizetype>(position, 0, text_.length());
    if (!keepAnchor) {
        anchor_ = caret_;
    }
    ensureCaretVisible();
    // The whole view is drawn, since a change of selection can touch lines far from the caret.
    viewport()->update();
    restartBlink();
    announceCaret();
}

// Characters, words and their ends never span a line break but the break itself, so these
// look at the caret's line alone.
qsizetype MonitorEdit::previousCharacter(qsizetype p) const {
    p = std::clamp<qsizetype>(p, 0, text_.length());
    const int line = lineOf(p);
    const qsizetype start = lineStart(line);
    if (p == start) {
        return std::max<qsizetype>(0, p - 1); // onto the previous line's break
    }
    const QString t = lineText(line);
    const qsizetype i = p - start;
    // A surrogate pair is stepped over as one: with a letter and an emoji on a line, offset 3 goes
    // back to 1 and then to 0. Stopping at 2 would let an edit cut the emoji in half.
    return i >= 2 && t[i - 1].isLowSurrogate() && t[i - 2].isHighSurrogate() ? p - 2 : p - 1;
}

qsizetype MonitorEdit::nextCharacter(qsizetype p) const {
    p = std::clamp<qsizetype>(p, 0, text_.length());
    const int line = lineOf(p);
    const qsizetype start = lineStart(line);
    const QString t = lineText(line);
    const qsizetype i = p - start;
    if (i >= t.size()) {
        // At the end of the text there is no break to cross, and min keeps the position where it
        // is.
        return std::min(text_.length(), p + 1); // over the break
    }
    return i + 1 < t.size() && t[i].isHighSurrogate() && t[i + 1].isLowSurrogate() ? p + 2 : p + 1;
}

// Goes back over separators first and then over the word before them. In "foo, bar" offset 5
// passes the blank and the comma and ends at 0.
qsizetype MonitorEdit::wordStart(qsizetype p) const {
    const int line = lineOf(p);
    const qsizetype start = lineStart(line);
    const QString t = lineText(line);
    qsizetype i = p - start;
    while (i > 0 && !isWordCharacter(t[i - 1])) {
        --i;
    }
    while (i > 0 && isWordCharacter(t[i - 1])) {
        --i;
    }
    return start + i;
}

// Passes the rest of the word and then the separators behind it, so the result is where the next
// word begins: offset 0 in "foo, bar" gives 5. Deleting to this position therefore takes the gap
// as well.
qsizetype MonitorEdit::wordEnd(qsizetype p) const {
    const int line = lineOf(p);
    const qsizetype start = lineStart(line);
    const QString t = lineText(line);
    qsizetype i = p - start;
    while (i < t.size() && isWordCharacter(t[i])) {
        ++i;
    }
    while (i < t.size() && !isWordCharacter(t[i])) {
        ++i;
    }
    return start + i;
}

// Finds the position some lines away, at the remembered x if there is one. It changes nothing
// itself; moveByKey records preferredX_ before calling.
qsizetype MonitorEdit::verticalMove(int lines) const {
    const int line = lineOf(caret_);
    const int target = std::clamp(line + lines, 0, lineCount() - 1);
    if (target == line) {
        return lines < 0 ? 0 : text_.length();
    }
    const int x = preferredX_ >= 0 ? preferredX_ : xOf(caret_);
    return lineStart(target) + layoutOf(target)->lineAt(0).xToCursor(x);
}

// ---- geometry -----------------------------------------------------------------------------

std::unique_ptr<QTextLayout> MonitorEdit::layoutOf(int line) const {
    // Given the viewport as paint device, so the text is measured for the device it is drawn on.
    auto layout = std::make_unique<QTextLayout>(lineText(line), font(), viewport());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // Callers use a layout once and drop it, so cached shaping would gain nothing.
    layout->setCacheEnabled(false);
    // Text still being composed is not in text_; it is laid into the caret's line here, where it
    // takes up room without changing any position in the text.
    if (!preedit_.isEmpty() && line == lineOf(caret_)) {
        layout->setPreeditArea(int(caret_ - lineStart(line)), preedit_);
    }
    layout->beginLayout();
    // Without wrapping a single QTextLine takes the whole text, whatever width is set. Callers
    // count on this when they ask for lineAt(0), also for an empty line.
    layout->createLine().setLineWidth(viewport()->width());
    layout->endLayout();
    return layout;
}

// The sum of the characters' advances: a pasted flood of lines is measured without shaping
// each line. Lines with characters whose advance depends on their neighbours (marks,
// surrogate pairs, scripts that join or reorder, tabs) are shaped whole.
int MonitorEdit::textWidth(QStringView line) const {
    qreal width = 0;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x80) {
            // The table starts at the space: 'A', 0x41, reads entry 0x21, which is 33.
            width += asciiAdvance_[u - 0x20];
        } else if ((u >= 0xA0 && u < 0x300) || (u >= 0x2000 && u < 0x2070) ||
                   (u >= 0x3000 && u < 0xA000) || (u >= 0xFF00 && u < 0xFFF0)) {
            width += advanceOf(c);
        } else {
            // One such character is enough to drop the sum so far and measure the whole line,
            // because its neighbours may change their advances too.
            return fontMetrics().horizontalAdvance(line.toString());
        }
    }
    // Rounded up, so the horizontal range is not short by part of a pixel.
    return qCeil(width);
}

// Asks the font once for each character and remembers the answer until measureFont clears it for
// another font.
qreal MonitorEdit::advanceOf(QChar c) const {
    const auto found = advances_.find(c.unicode());
    if (found != advances_.end()) {
        return found->second;
    }
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(c);
    advances_.emplace(c.unicode(), advance);
    return advance;
}

// Lines are as tall as a line that mixes the font with its Chinese fallback, so that no
// line overlaps the next whatever it holds.
void MonitorEdit::measureFont() {
    QTextLayout sample(QStringLiteral("Ag本软件"), font(), viewport());
    sample.beginLayout();
    const QTextLine line = sample.createLine();
    sample.endLayout();
    // The larger ascent wins, because a fallback font may reach higher than the main one.
    ascent_ = qCeil(std::max<qreal>(line.ascent(), fontMetrics().ascent()));
    const int descent = qCeil(std::max<qreal>(line.descent(), fontMetrics().descent()));
    // Never below 1, since rows are found by dividing by this height.
    lineHeight_ = std::max({1, ascent_ + descent, fontMetrics().lineSpacing()});
    const QFontMetricsF metrics(font());
    for (std::size_t i = 0; i < asciiAdvance_.size(); ++i) {
        asciiAdvance_[i] = metrics.horizontalAdvance(QChar(char16_t(0x20 + i)));
    }
    advances_.clear();
    // Set after the tables are filled, because textWidth reads them.
    text_.setWidthFunction([this](QStringView text) { return textWidth(text); });
}

int MonitorEdit::visibleLines() const {
    // Counts whole rows: a height of 100 with lines of 18 gives 5. A view lower than one line
    // still counts as 1, so a page step moves.
    return std::max(1, viewport()->height() / lineHeight_);
}

// Measured from the start of the text, without margin or scrolling; cursorRect adds both.
int MonitorEdit::xOf(qsizetype position) const {
    const int line = lineOf(position);
    return qRound(layoutOf(line)->lineAt(0).cursorToX(int(position - lineStart(line))));
}

QRect MonitorEdit::cursorRect(qsizetype position) const {
    position = std::clamp<qsizetype>(position, 0, text_.length());
    const int row = lineOf(position) - verticalScrollBar()->value();
    const int x = kMargin + xOf(position) - horizontalScrollBar()->value();
    return QRect(x, row * lineHeight_, kCaretWidth, lineHeight_);
}

qsizetype MonitorEdit::positionAt(const QPoint& point) const {
    // Integer division rounds towards zero, so -5 / 18 would give row 0. The explicit -1 picks the
    // line above the view, which lets a drag past the top edge scroll upwards.
    const int row = point.y() >= 0 ? point.y() / lineHeight_ : -1;
    // A point below the text falls on the last line.
    const int line = std::clamp(verticalScrollBar()->value() + row, 0, lineCount() - 1);
    const int x = point.x() - kMargin + horizontalScrollBar()->value();
    return lineStart(line) + layoutOf(line)->lineAt(0).xToCursor(x);
}

void MonitorEdit::updateScrollBars() {
    const int visible = visibleLines();
    QScrollBar* v = verticalScrollBar();
    const int maximum = std::max(0, lineCount() - visible);
    if (v->maximum() != maximum) {
        // The scroll area lays its bars out in a queued call after every change of a range:
        // a flood of lines without a turn of the event loop would queue one call a line, all
        // run at once later. The range changes quietly and the layout is asked once a turn.
        const int value = v->value();
        {
            const QSignalBlocker quiet(v);
            v->setRange(0, maximum);
        }
        // The blocker also swallowed the bar's own valueChanged, from which the scroll area learns
        // that it must scroll.
        if (v->value() != value) {
            emit v->valueChanged(v->value()); // cut back to the range: scroll the view
        }
        askScrollBarLayout();
    }
    v->setPageStep(visible);
    v->setSingleStep(1);
    // The margin counts on both sides, and the caret needs room behind the longest line. A widest
    // line of 500 gives 509, so a viewport of 400 can scroll by 109.
    const int contentWidth = text_.widest() + 2 * kMargin + kCaretWidth;
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void MonitorEdit::askScrollBarLayout() {
    // The flag lets one queued call stand for the requests that come in before it runs.
    if (std::exchange(scrollBarLayoutAsked_, true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a range change made while the bars are laid out
            // can queue another call.
            scrollBarLayoutAsked_ = false;
            QScrollBar* v = verticalScrollBar();
            // Makes up for the signal held back in updateScrollBars, with the range as it is now.
            emit v->rangeChanged(v->minimum(), v->maximum());
        },
        Qt::QueuedConnection);
}

// Scrolls by the least amount that brings the caret into view. It relies on ranges that already
// fit the text, so updateScrollBars runs before it after an edit.
void MonitorEdit::ensureCaretVisible() {
    const int line = lineOf(caret_);
    QScrollBar* v = verticalScrollBar();
    if (line < v->value()) {
        v->setValue(line);
    } else if (line >= v->value() + visibleLines()) {
        v->setValue(line - visibleLines() + 1);
    }
    QScrollBar* h = horizontalScrollBar();
    const int x = xOf(caret_);
    // The same allowance as in updateScrollBars: a viewport of 400 leaves 391, so x 500 scrolls to
    // 109, exactly the end of the range.
    const int width = viewport()->width() - 2 * kMargin - kCaretWidth;
    if (x < h->value()) {
        h->setValue(x);
    } else if (x > h->value() + width) {
        h->setValue(x - width);
    }
}

// Takes line numbers of the text, both inclusive. The part outside the view is cut off, and lines
// wholly out of view cause no drawing.
void MonitorEdit::updateLines(int first, int last) {
    const int top = verticalScrollBar()->value();
    const QRect rows(0, (first - top) * lineHeight_, viewport()->width(),
                     (last - first + 1) * lineHeight_);
    const QRect dirty = rows & viewport()->rect();
    if (!dirty.isEmpty()) {
        viewport()->update(dirty);
    }
}

// ---- painting -----------------------------------------------------------------------------

void MonitorEdit::paintEvent(QPaintEvent* e) {
    // From here on the next scroll may move pixels again, as they are about to be up to date.
    scrolledSincePaint_ = false;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int top = verticalScrollBar()->value();
    // Only rows that the exposed rectangle touches are laid out, so the cost does not grow with
    // the length of the text.
    const int first = top + e->rect().top() / lineHeight_;
    const int last = std::min(lineCount() - 1, top + e->rect().bottom() / lineHeight_);
    const int caretLine = lineOf(caret_);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    for (int line = first; line <= last; ++line) {
        const auto layout = layoutOf(line);
        const QTextLine textLine = layout->lineAt(0);
        // Shifts each line so that the baselines fall at the same height in their rows: with
        // ascent_ 15, a line whose own ascent is 12 starts 3 pixels lower.
        const QPointF at(kMargin - horizontalScrollBar()->value(),
                         (line - top) * lineHeight_ + ascent_ - textLine.ascent());
        QList<QTextLayout::FormatRange> ranges;
        const qsizetype start = lineStart(line);
        const qsizetype from = std::max(selectionStart(), start);
        const qsizetype to = std::min(selectionEnd(), lineEnd(line));
        // For a line outside the selection the cut ends cross and from is not below to. An empty
        // line inside it has no range either.
        if (hasSelection() && from < to) {
            ranges.append({int(from - start), int(to - from), selected});
        }
        layout->draw(&painter, at, ranges);
        if (caretShown_ && line == caretLine) {
            // caret_ stands before the text being composed, while the caret is drawn behind it.
            const int column = int(caret_ - start + preedit_.size());
            layout->drawCursor(&painter, at, column, kCaretWidth);
        }
    }
}

// Scrolling moves the pixels in the backing store at once. The first scroll after a paint
// moves them; further ones before the next paint (a flood of lines, each scrolling by one)
// ask for the whole view to be drawn again instead of moving the pixels once a line.
void MonitorEdit::scrollContentsBy(int dx, int dy) {
    if (std::exchange(scrolledSincePaint_, true)) {
        viewport()->update();
    } else {
        // dx is in pixels already, but the vertical bar counts lines, so dy is multiplied.
        viewport()->scroll(dx, dy * lineHeight_);
    }
}

// A monitor that showed its last line keeps showing it, also when the horizontal scroll bar
// comes and takes a line's height.
void MonitorEdit::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    QScrollBar* v = verticalScrollBar();
    // Must be read before updateScrollBars changes the maximum. Text that fits has value and
    // maximum both 0 and so counts as being at the end.
    const bool atEnd = v->value() == v->maximum();
    updateScrollBars();
    if (atEnd) {
        v->setValue(v->maximum());
    }
}

void MonitorEdit::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Row height and widths come first, since the ranges are worked out from them.
        measureFont();
        updateScrollBars();
        viewport()->update();
    }
}

// ---- caret blink --------------------------------------------------------------------------

void MonitorEdit::restartBlink() {
    blink_.stop();
    caretShown_ = hasFocus();
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers a full cycle, so 1000 ms gives 500 shown and 500 hidden. With 0 or
    // less no timer starts and the caret stays on.
    if (caretShown_ && flash > 0) {
        blink_.start(flash / 2, this);
    }
    updateLines(lineOf(caret_), lineOf(caret_));
}

void MonitorEdit::timerEvent(QTimerEvent* e) {
    // Timers other than the blink belong to the base class, which must still get them.
    if (e->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(e);
        return;
    }
    caretShown_ = !caretShown_;
    // Two pixels more on either side cover a caret drawn slightly off the rounded x.
    viewport()->update(cursorRect().adjusted(-2, 0, 2, 0));
}

void MonitorEdit::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    restartBlink();
}

void MonitorEdit::focusOutEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusOutEvent(e);
    blink_.stop();
    caretShown_ = false;
    viewport()->update();
}

// ---- keys ---------------------------------------------------------------------------------

bool MonitorEdit::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Editing keys belong to the text box, not to a window shortcut.
        auto* key = static_cast<QKeyEvent*>(e);
        const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                               !(key->modifiers() & Qt::ControlModifier);
        if (printable || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
            key->key() == Qt::Key_Home || key->key() == Qt::Key_End) {
            // An accepted override makes Qt deliver the key as an ordinary press, which
            // keyPressEvent then handles; otherwise a matching shortcut would take it.
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void MonitorEdit::keyPressEvent(QKeyEvent* e) {
    // Moves and editing commands are tried before the text, so a key bound to one of them is not
    // typed as well.
    if (moveByKey(e) || editByKey(e)) {
        e->accept();
        return;
    }
    const QString typed = e->text();
    // With Ctrl or Meta held the text is not inserted, and the key goes on to the base class.
    const bool command = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (!typed.isEmpty() && typed.at(0).isPrint() && !command) {
        insertAtCaret(typed);
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

bool MonitorEdit::moveByKey(QKeyEvent* e) {
    using K = QKeySequence;
    // Pairs each move with the key that does the same while selecting, so one switch on move
    // serves both.
    struct Move {
        K::StandardKey move, select;
    };
    static const Move kMoves[] = {
        {K::MoveToNextChar, K::SelectNextChar},
        {K::MoveToPreviousChar, K::SelectPreviousChar},
        {K::MoveToNextWord, K::SelectNextWord},
        {K::MoveToPreviousWord, K::SelectPreviousWord},
        {K::MoveToNextLine, K::SelectNextLine},
        {K::MoveToPreviousLine, K::SelectPreviousLine},
        {K::MoveToNextPage, K::SelectNextPage},
        {K::MoveToPreviousPage, K::SelectPreviousPage},
        {K::MoveToStartOfLine, K::SelectStartOfLine},
        {K::MoveToEndOfLine, K::SelectEndOfLine},
        {K::MoveToStartOfBlock, K::SelectStartOfBlock},
        {K::MoveToEndOfBlock, K::SelectEndOfBlock},
        {K::MoveToStartOfDocument, K::SelectStartOfDocument},
        {K::MoveToEndOfDocument, K::SelectEndOfDocument},
    };
    for (const Move& m : kMoves) {
        const bool select = e->matches(m.select);
        if (!select && !e->matches(m.move)) {
            continue;
        }
        const int line = lineOf(caret_);
        const bool vertical = m.move == K::MoveToNextLine || m.move == K::MoveToPreviousLine ||
                              m.move == K::MoveToNextPage || m.move == K::MoveToPreviousPage;
        if (vertical && preferredX_ < 0) {
            preferredX_ = xOf(caret_);
        } else if (!vertical) {
            preferredX_ = -1;
        }
        qsizetype target = caret_;
        switch (m.move) {
        case K::MoveToNextChar:
            // Without Shift a selection collapses to its edge and the caret goes no further: with
            // 3 to 7 selected, right gives 7 and left gives 3.
            target = hasSelection() && !select ? selectionEnd() : nextCharacter(caret_);
            break;
        case K::MoveToPreviousChar:
            target = hasSelection() && !select ? selectionStart() : previousCharacter(caret_);
            break;
        case K::MoveToNextWord:
            target = wordEnd(caret_);
            break;
        case K::MoveToPreviousWord:
            target = wordStart(caret_);
            break;
        case K::MoveToNextLine:
            target = verticalMove(1);
            break;
        case K::MoveToPreviousLine:
            target = verticalMove(-1);
            break;
        case K::MoveToNextPage:
            target = verticalMove(visibleLines());
            break;
        case K::MoveToPreviousPage:
            target = verticalMove(-visibleLines());
            break;
        case K::MoveToStartOfLine:
        // Lines don't wrap, so a row and a paragraph are the same and share their ends.
        case K::MoveToStartOfBlock:
            target = lineStart(line);
            break;
        case K::MoveToEndOfLine:
        case K::MoveToEndOfBlock:
            target = lineEnd(line);
            break;
        case K::MoveToStartOfDocument:
            target = 0;
            break;
        // Of the moves in the table, only the end of the document is left for this case.
        default:
            target = text_.length();
            break;
        }
        moveCaret(target, select);
        return true;
    }
    return false;
}

// The bound sequences are asked before the bare keys, so a Backspace that the platform binds to
// deleting a word is not taken for a single character. Returns true once a key is recognised, even
// if the command finds nothing to do.
bool MonitorEdit::editByKey(QKeyEvent* e) {
    if (e->matches(QKeySequence::Undo)) {
        undo();
    } else if (e->matches(QKeySequence::Redo)) {
        redo();
    } else if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (e->matches(QKeySequence::Copy)) {
        copy();
    } else if (e->matches(QKeySequence::Cut)) {
        cut();
    } else if (e->matches(QKeySequence::Paste)) {
        paste();
    } else if (e->matches(QKeySequence::DeleteStartOfWord)) {
        // Without a selection selectionEnd() is the caret, so the range runs from the word's start
        // to the caret; with one, just the selection goes.
        replace(hasSelection() ? selectionStart() : wordStart(caret_), selectionEnd(), {});
    } else if (e->matches(QKeySequence::DeleteEndOfWord)) {
        replace(selectionStart(), hasSelection() ? selectionEnd() : wordEnd(caret_), {});
    } else if (e->key() == Qt::Key_Backspace) {
        replace(hasSelection() ? selectionStart() : previousCharacter(caret_), selectionEnd(), {});
    } else if (e->key() == Qt::Key_Delete) {
        replace(selectionStart(), hasSelection() ? selectionEnd() : nextCharacter(caret_), {});
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        insertAtCaret(QStringLiteral("\n"));
    } else {
        return false;
    }
    return true;
}

// ---- clipboard ----------------------------------------------------------------------------

void MonitorEdit::copy() const {
    // With nothing selected the clipboard keeps what it had.
    if (hasSelection()) {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

void MonitorEdit::cut() {
    if (hasSelection()) {
        // Copied first, because the deletion drops the selection.
        copy();
        insertAtCaret({});
    }
}

void MonitorEdit::paste() {
    const QString pasted = QGuiApplication::clipboard()->text();
    // Inserting an empty text would delete the selection, so a clipboard without text changes
    // nothing.
    if (!pasted.isEmpty()) {
        insertAtCaret(pasted);
    }
}

void MonitorEdit::selectAll() {
    // The caret ends up behind the last character, so the view scrolls there.
    setSelection(0, text_.length());
}

// Reverses the last edit by swapping its inserted text for the removed one. Overwriting "b" in
// "abc" with "XY" stored from 1; undo replaces 1 to 3 with "b".
void MonitorEdit::undo() {
    if (undo_.empty()) {
        return;
    }
    Edit edit = std::move(undo_.back());
    undo_.pop_back();
    {
        // With recording on, replace would store the undo as a new edit and clear redo_, so that
        // nothing could be undone twice in a row or redone.
        const QScopedValueRollback noRecord(recordEdits_, false);
        replace(edit.from, edit.from + edit.inserted.size(), edit.removed);
    }
    redo_.push_back(std::move(edit));
}

void MonitorEdit::redo() {
    if (redo_.empty()) {
        return;
    }
    Edit edit = std::move(redo_.back());
    redo_.pop_back();
    {
        const QScopedValueRollback noRecord(recordEdits_, false);
        // The mirror of undo: the range is as long as the removed text. In "abc", 1 to 2 becomes
        // "XY" again.
        replace(edit.from, edit.from + edit.removed.size(), edit.inserted);
    }
    // Pushed directly, not through recording, which would have cleared the edits still waiting in
    // redo_.
    undo_.push_back(std::move(edit));
}

// The entries are enabled by the state at this moment, so a menu is to be built afresh each time
// it is shown. The widget is its parent, but whoever asks for it should delete it after use, or
// menus pile up until the widget goes.
QMenu* MonitorEdit::createStandardContextMenu() {
    auto* menu = new QMenu(this);
    auto add = [&](const char* label, const QKeySequence& keys, auto slot, bool enabled) {
        QAction* a = menu->addAction(QCoreApplication::translate(kMenuContext, label));
        connect(a, &QAction::triggered, this, slot);
        a->setShortcut(keys);
        a->setEnabled(enabled);
    };
    const bool canPaste = !QGuiApplication::clipboard()->text().isEmpty();
    add(kMenuUndo, QKeySequence::Undo, &MonitorEdit::undo, isUndoAvailable());
    add(kMenuRedo, QKeySequence::Redo, &MonitorEdit::redo, isRedoAvailable());
    menu->addSeparator();
    add(kMenuCopy, QKeySequence::Copy, &MonitorEdit::copy, hasSelection());
    add(kMenuCut, QKeySequence::Cut, &MonitorEdit::cut, hasSelection());
    add(kMenuPaste, QKeySequence::Paste, &MonitorEdit::paste, canPaste);
    menu->addSeparator();
    add(kMenuSelectAll, QKeySequence::SelectAll, &MonitorEdit::selectAll, text_.length() > 0);
    return menu;
}

void MonitorEdit::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = createStandardContextMenu();
    // popup returns at once, so the menu can't be deleted here and does it itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// ---- mouse --------------------------------------------------------------------------------

void MonitorEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    preferredX_ = -1;
    // Shift keeps the anchor and so extends the selection to the click; a plain click sets both
    // ends and drops it.
    moveCaret(positionAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
}

void MonitorEdit::mouseReleaseEvent(QMouseEvent* e) {
    e->setAccepted(e->button() == Qt::LeftButton);
}

void MonitorEdit::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton) {
        preferredX_ = -1;
        // The anchor stays where the press put it, so the selection follows the drag in either
        // direction.
        moveCaret(positionAt(e->position().toPoint()), true);
    }
}

// Widens the clicked position both ways over word characters, within its line: position 5 in "foo
// bar" selects 4 to 7. Between two separators nothing is selected and just the caret moves.
void MonitorEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    const qsizetype at = positionAt(e->position().toPoint());
    const int line = lineOf(at);
    const qsizetype lineBegin = lineStart(line);
    const QString t = lineText(line);
    qsizetype start = at - lineBegin;
    while (start > 0 && isWordCharacter(t[start - 1])) {
        --start;
    }
    qsizetype end = at - lineBegin;
    while (end < t.size() && isWordCharacter(t[end])) {
        ++end;
    }
    setSelection(lineBegin + start, lineBegin + end);
}

// ---- input method -------------------------------------------------------------------------

void MonitorEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (!e->commitString().isEmpty() || e->replacementLength() > 0) {
        qsizetype from = selectionStart();
        qsizetype to = selectionEnd();
        // The method may ask to replace text near the caret instead of the selection, with a start
        // relative to the caret: caret 10, start -2 and length 2 give 8 to 10. The range is held
        // to the caret's line, the only text inputMethodQuery offers as surroundings.
        if (e->replacementLength() > 0 || e->replacementStart() != 0) {
            const int line = lineOf(caret_);
            from = std::clamp<qsizetype>(caret_ + e->replacementStart(), lineStart(line),
                                         lineEnd(line));
            to = std::clamp<qsizetype>(from + e->replacementLength(), from, lineEnd(line));
        }
        // Cleared before replace, which measures the caret's line; the composed text would
        // otherwise be laid out next to its committed form.
        preedit_.clear();
        replace(from, to, e->commitString());
    }
    // Kept apart from text_, so composing emits no change and leaves no trace in the history. An
    // empty string ends it.
    preedit_ = e->preeditString();
    updateLines(lineOf(caret_), lineOf(caret_));
    e->accept();
}

QVariant MonitorEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    const int line = lineOf(caret_);
    const qsizetype start = lineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle:
        // cursorRect is relative to the viewport, but the query expects the widget's coordinates.
        return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        // Counted from the start of the line, to match the surrounding text below: a line starting
        // at 40 with the caret at 43 gives 3.
        return int(caret_ - start);
    case Qt::ImAnchorPosition:
        // An anchor on another line is moved to the nearer end of this one, since the method knows
        // no text beyond it.
        return int(std::clamp(anchor_, start, lineEnd(line)) - start);
    case Qt::ImSurroundingText:
        return lineText(line);
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImAbsolutePosition:
        return qlonglong(caret_);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace kt26
