// SPDX-License-Identifier: MIT
#pragma once
// The module's values by the names the window gives them ("偏移值", "波特率"), for the tools'
// tables, in the window's language; the catalogue name for a value the window has no name for.

#include "commission/valuelabels.h"
#include "protocol/catalogue.h"

#include <QString>

namespace kt26::tools {

// The window is Chinese as written; its texts are English where the translation is in.
commission::Language WindowLanguage();

QString ValueLabel(const catalogue::Entry& entry);

} // namespace kt26::tools
