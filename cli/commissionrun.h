// SPDX-License-Identifier: MIT
#pragma once
// The commissioning commands of kt26ctl, run from its main.

#include <QStringList>

namespace kt26::cli {

// Whether the command line asks for find, profile or record.
bool IsCommissionRun(int argc, char** argv);
// Runs it to its end and gives the exit code.
int RunCommission(int argc, char** argv);

} // namespace kt26::cli
