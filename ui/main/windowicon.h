// SPDX-License-Identifier: MIT
#pragma once
// The window's own icon, drawn in code; the start routine may set the program's icon instead.

#include <QIcon>

namespace kt26 {

QIcon DefaultWindowIcon();

} // namespace kt26
