// SPDX-License-Identifier: MIT
#pragma once
// The commissioning commands of kt26ctl: find, profile save|diff|apply, record.

#include "cli/options.h"

namespace kt26::cli {

// Runs one to its end on the event loop and gives the exit code.
int RunCommission(const Options& options);

} // namespace kt26::cli
