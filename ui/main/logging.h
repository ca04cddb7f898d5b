// SPDX-License-Identifier: MIT
#pragma once
// The main window's log category, "kt26.ui": faults of the window's own wiring (a control
// name that the layout does not have), which are always shown.

#include <QLoggingCategory>

namespace kt26 {

Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace kt26
