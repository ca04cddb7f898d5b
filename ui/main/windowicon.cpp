// SPDX-License-Identifier: MIT
#include "ui/main/windowicon.h"

#include <QPainter>
#include <QPixmap>

namespace kt26 {

namespace {

// A thermometer on a blue tile: the bulb and its column in red, the scale in white.
QPixmap drawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates are laid out on a 32 by 32 grid and scaled by s: 0.5 at size 16, 2 at size 64.
    const qreal s = size / 32.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1E, 0x5A, 0xC8));
    p.drawRoundedRect(QRectF(0, 0, size, size), 6 * s, 6 * s);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(13 * s, 4 * s, 6 * s, 20 * s), 3 * s, 3 * s);
    p.drawEllipse(QPointF(16 * s, 24 * s), 5.5 * s, 5.5 * s);
    // The red parts go over the white ones and are 1.5 units smaller at the sides, which leaves a
    // white rim.
    p.setBrush(QColor(0xE0, 0x30, 0x30));
    p.drawRect(QRectF(14.5 * s, 10 * s, 3 * s, 14 * s));
    p.drawEllipse(QPointF(16 * s, 24 * s), 4 * s, 4 * s);
    p.setPen(QPen(Qt::white, 1.5 * s));
    for (int i = 0; i < 4; ++i) {
        // The four marks lie at 7, 11, 15 and 19 units.
        const qreal y = (7 + 4 * i) * s;
        p.drawLine(QPointF(21 * s, y), QPointF(25 * s, y));
    }
    return pixmap;
}

} // namespace

QIcon DefaultWindowIcon() {
    QIcon icon;
    // Each size is drawn afresh, so line widths scale cleanly.
    for (int size : {16, 32, 64}) {
        icon.addPixmap(drawIcon(size));
    }
    return icon;
}

} // namespace kt26
