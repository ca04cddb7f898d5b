// SPDX-License-Identifier: MIT
#pragma once
// The window on a screen smaller than it: its client area goes into a scroll area, and the
// window takes what room there is, so that every control stays reachable.

#include <QSize>

class QWidget;

namespace kt26 {

// The window's size for `whole` (menu bar and client area) in `room` (the screen's available
// area less the window frame). Whole when it fits; otherwise as large as the room allows,
// with the width or height of a scroll bar added where the other direction has to scroll, so
// that a vertical scroll bar does not take width the client area needs.
QSize FittedSize(QSize whole, QSize room, int scrollBarExtent);

// The room for a window's inside on the screen it is on: its available area less the frame,
// as far as the frame is known (before the first show, a title bar's height).
QSize RoomOnScreen(const QWidget& window);

} // namespace kt26
