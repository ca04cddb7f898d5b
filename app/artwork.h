// SPDX-License-Identifier: MIT
#pragma once
// The module's drawing: the splash picture and the window icon come from the same artwork.

#include <QIcon>
#include <QPixmap>

namespace kt26 {

constexpr int kPictureWidth = 800;
constexpr int kPictureHeight = 641;

// The splash picture at its fixed size of kPictureWidth x kPictureHeight pixels.
QPixmap splashPicture();
// The module's front, square, at the sizes a desktop asks for.
QIcon appIcon();

} // namespace kt26
