// SPDX-License-Identifier: MIT
#pragma once
// A drop-down list that says when its list is about to open, by mouse, key or an
// accessibility action alike, so that its owner can fill it afresh first.

#include <QComboBox>

namespace kt26 {

class PopupComboBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void showPopup() override;

signals:
    void aboutToShowPopup();
};

} // namespace kt26
