// SPDX-License-Identifier: MIT
#include "ui/widgets/compactstyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionComboBox>

namespace kt26 {

namespace {

constexpr int kArrowWidth = 13;
constexpr int kTextMargin = 3;

} // namespace

CompactComboStyle::CompactComboStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

CompactComboStyle* CompactComboStyle::instance() {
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
    return visualRect(option->direction, r, r.adjusted(kTextMargin, 2, -(kArrowWidth + 2), -2));
}

} // namespace kt26
