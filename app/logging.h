// SPDX-License-Identifier: MIT
#pragma once
// The start routine's log category, "kt26.app": a web address refused or not opened.

#include <QLoggingCategory>

namespace kt26 {

Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace kt26
