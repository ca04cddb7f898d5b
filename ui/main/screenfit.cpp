// SPDX-License-Identifier: MIT
#include "ui/main/screenfit.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace kt26 {

QSize FittedSize(QSize whole, QSize room, int scrollBarExtent) {
    bool scrollDown = whole.height() > room.height();
    bool scrollAcross = whole.width() > room.width();
    // A scroll bar in one direction takes room from the other, which may then scroll too.
    for (int pass = 0; pass < 2; ++pass) {
        scrollAcross =
            scrollAcross || whole.width() + (scrollDown ? scrollBarExtent : 0) > room.width();
        scrollDown =
            scrollDown || whole.height() + (scrollAcross ? scrollBarExtent : 0) > room.height();
    }
    const int width = whole.width() + (scrollDown ? scrollBarExtent : 0);
    const int height = whole.height() + (scrollAcross ? scrollBarExtent : 0);
    return {std::min(width, room.width()), std::min(height, room.height())};
}

QSize RoomOnScreen(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) {
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    }
    QSize frame = window.frameGeometry().size() - window.geometry().size();
    if (!window.testAttribute(Qt::WA_WState_Created) || frame.isEmpty()) {
        // Not known until the window system has framed the window once.
        const int border = window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        frame =
            QSize(2 * border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    }
    return screen->availableGeometry().size() - frame;
}

} // namespace kt26
