// SPDX-License-Identifier: MIT
#pragma once
// The module's values by the names the window gives them ("偏移值", "波特率"), for the tools'
// tables; the catalogue name for a value the window has no name for.

#include "protocol/catalogue.h"

#include <QString>

namespace kt26::tools {

QString ValueLabel(const catalogue::Entry& entry);

} // namespace kt26::tools
