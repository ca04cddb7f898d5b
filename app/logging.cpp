// SPDX-License-Identifier: MIT
#include "app/logging.h"

namespace kt26 {

Q_LOGGING_CATEGORY(lcApp, "kt26.app", QtInfoMsg)

} // namespace kt26
