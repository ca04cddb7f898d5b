// SPDX-License-Identifier: MIT
#include "detect/logging.h"

namespace kt26 {

Q_LOGGING_CATEGORY(lcDetect, "kt26.detect", QtInfoMsg)

} // namespace kt26
