// SPDX-License-Identifier: MIT
#include "ui/widgets/shapewidget.h"

#include <QPainter>

namespace kt26 {

ShapeWidget::ShapeWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void ShapeWidget::setFillColour(std::uint32_t colour) {
    colour_ = colour & 0xFFFFFF;
    update();
}

void ShapeWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Base), 1));
    // The low byte is red: 0x0000FF paints red, 0xFF0000 blue.
    painter.setBrush(QColor(colour_ & 0xFF, (colour_ >> 8) & 0xFF, (colour_ >> 16) & 0xFF));
    // Half a pixel in on each side, so the one-pixel border lies inside the widget and is not cut
    // off.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace kt26
