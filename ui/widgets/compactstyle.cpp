// SPDX-License-Identifier: MIT
#include "ui/widgets/compactstyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace kt26 {

namespace {

// Draws combo boxes through the application's own style, changing only where the arrow and the
// text field lie and how wide the text runs. subControlRect() splits the box between the two, and
// drawControl() measures the same field to learn what room the label has. FittedFont() then
// condenses the painter's font to that room before the base style paints.
constexpr int kArrowWidth = 13;
constexpr int kTextMargin = 3;
constexpr int kLabelInset = 3;        // 1 px inside the field on either side, and a column to spare
constexpr int kNarrowestStretch = 60; // percent; narrower is no longer readable

} // namespace

CompactComboStyle::CompactComboStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

CompactComboStyle* CompactComboStyle::instance() {
    // The application owns the style as its parent; the QPointer turns null when that deletes it,
    // so no dangling pointer is returned.
    static QPointer<CompactComboStyle> style;
    if (!style) {
        style = new CompactComboStyle;
        style->setParent(qApp);
    }
    return style;
}

QRect CompactComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                        SubControl sub, const QWidget* widget) const {
    if (control != CC_ComboBox || (sub != SC_ComboBoxArrow && sub != SC_ComboBoxEditField)) {
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
    const QRect r = option->rect;
    if (sub == SC_ComboBoxArrow) {
        return visualRect(option->direction, r,
                          QRect(r.right() - kArrowWidth, r.top(), kArrowWidth + 1, r.height()));
    }
    // A 65 px box at x 0 has its arrow at 51 to 64 and its field at 3 to 49, 47 px wide, which
    // leaves 44 px for the label.
    return visualRect(option->direction, r, r.adjusted(kTextMargin, 2, -(kArrowWidth + 2), -2));
}

QFont CompactComboStyle::FittedFont(const QFont& font, const QString& text, int width) {
    QFont fitted = font;
    // Tries 100, 98, 96 and so on, and stops at 60 even if the text is still too wide.
    for (int stretch = 100;
         stretch > kNarrowestStretch && QFontMetrics(fitted).horizontalAdvance(text) > width;
         stretch -= 2) {
        fitted.setStretch(stretch - 2);
    }
    return fitted;
}

void CompactComboStyle::drawControl(ControlElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    // An editable box shows its text in a line edit, so there is no label to fit here.
    if (element != CE_ComboBoxLabel || !combo || combo->editable || !painter) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const int width =
        subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget).width() - kLabelInset;
    painter->save();
    painter->setFont(FittedFont(painter->font(), combo->currentText, width));
    QProxyStyle::drawControl(element, option, painter, widget);
    painter->restore();
}

} // namespace kt26
