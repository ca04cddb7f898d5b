// SPDX-License-Identifier: MIT
#include "ui/widgets/popupcombobox.h"

namespace kt26 {

void PopupComboBox::showPopup() {
    emit aboutToShowPopup();
    QComboBox::showPopup();
}

} // namespace kt26
