// SPDX-License-Identifier: MIT
#pragma once
// The window's drop-down lists are as narrow as the first design drew them (65 px for the
// sensor list): a slimmer arrow leaves room for entries such as "PT1000".

#include <QFont>
#include <QProxyStyle>

namespace kt26 {

class CompactComboStyle final : public QProxyStyle {
public:
    // One style for all windows, owned by the application.
    static CompactComboStyle* instance();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    // A list's entry too wide for its field ("+4~+20MA" in the sensor list's 65 px) is drawn
    // narrower, at the same size, so that it shows whole.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    // `font` narrowed as far as `text` needs to fit `width`; `font` itself when it fits.
    static QFont FittedFont(const QFont& font, const QString& text, int width);

private:
    CompactComboStyle();
};

} // namespace kt26
