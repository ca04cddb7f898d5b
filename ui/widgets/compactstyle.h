// SPDX-License-Identifier: MIT
#pragma once
// The window's drop-down lists are as narrow as the first design drew them (65 px for the
// sensor list): a slimmer arrow leaves room for entries such as "PT1000".

#include <QProxyStyle>

namespace kt26 {

class CompactComboStyle final : public QProxyStyle {
public:
    // One style for all windows, owned by the application.
    static CompactComboStyle* instance();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;

private:
    CompactComboStyle();
};

} // namespace kt26
