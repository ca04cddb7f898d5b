// SPDX-License-Identifier: MIT
#include "ui/main/logging.h"

namespace kt26 {

Q_LOGGING_CATEGORY(lcUi, "kt26.ui", QtInfoMsg)

} // namespace kt26
