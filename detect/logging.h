// SPDX-License-Identifier: MIT
#pragma once
// The scan's log category, "kt26.detect": one debug line per try and its outcome, off unless
// QT_LOGGING_RULES="kt26.detect.debug=true".

#include <QLoggingCategory>

namespace kt26 {

Q_DECLARE_LOGGING_CATEGORY(lcDetect)

} // namespace kt26
