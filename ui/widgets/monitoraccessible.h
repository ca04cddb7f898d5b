// SPDX-License-Identifier: MIT
#pragma once
// The monitor as screen readers and accessibility-based tests see it: an editable multi-line
// text with its characters, lines, caret and selection. Installed for every MonitorEdit by
// InstallMonitorAccessible(), which the monitor calls itself.

#include <QAccessibleTextInterface>
#include <QAccessibleWidget>

namespace kt26 {

class MonitorEdit;

class MonitorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MonitorAccessible(MonitorEdit* monitor);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    // Lines come from the monitor's own index; other boundaries as Qt finds them.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    MonitorEdit* monitor() const;
    // Line `line` with its break, and where it starts and ends.
    QString lineWithBreak(int line, int* startOffset, int* endOffset) const;
};

// Once per program: the factory that gives each MonitorEdit its MonitorAccessible.
void InstallMonitorAccessible();

} // namespace kt26
