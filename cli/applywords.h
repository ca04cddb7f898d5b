// SPDX-License-Identifier: MIT
#pragma once
// A profile apply in kt26ctl's English: its progress, its outcome in one sentence, and what
// kept it from being verified.

#include "commission/applier.h"

#include <QString>
#include <QStringList>

namespace kt26::cli {

// "writing offset = -0.5", "looking for the module at 19200 8E1, station 5".
QString ApplyStepText(const commission::ApplyStep& step);
// "applied and verified: 6 of 6 values written (...)", "NOT APPLIED: ...", "INTERRUPTED: ...".
QString ApplyMessage(const commission::ApplyReport& report);
// One line a fault: "offset: read back 1.0, the profile gives 0.5".
QStringList ApplyFaultTexts(const commission::ApplyReport& report);
// What the record's verify column says: "verified", else the message.
QString ApplyVerifyText(const commission::ApplyReport& report);

} // namespace kt26::cli
