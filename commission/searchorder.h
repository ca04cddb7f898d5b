// SPDX-License-Identifier: MIT
#pragma once
// The order in which a search tries line settings and station addresses.

#include "commission/linesettings.h"

#include <vector>

namespace kt26::commission {

// Every line setting the PC side can open, common ones first: 9600 8N1, then the factory's
// (the same 9600 8N1 unless a firmware says otherwise), then every rate at 8N1 (the usual
// ones first), then 8E1, 8O1, 8N2, 8E2, 8O2 through the rates again. Each once.
std::vector<LineSettings> LineSearchOrder(const LineSettings& factory = {});

// The tries of a search: each line setting at station 0, which every module answers from its
// own address.
std::vector<ModuleSettings> LineTries(const std::vector<LineSettings>& lines);

// A station sweep at one known line setting, first to last.
std::vector<ModuleSettings> AddressTries(const LineSettings& line, int first, int last);

// What a try that gets no answer costs: the 8-byte request and the 7-byte reply on the wire,
// the allowance after it, and 3.5 characters of silence before the next. At 9600 8N1 with a
// 100 ms allowance: 8.3 + 7.3 + 100 + 3.6 = 119.3 ms.
std::int64_t MissCostUs(const LineSettings& line, std::int64_t allowanceUs);

// The longest a search of `lines` on one port takes when the module sits at the last of
// them: every try before it missed, the hit, and the four reads that tell the hardware ID and
// the stored settings, none dearer than a miss, each asked twice to prove its answer.
std::int64_t WorstCaseUs(const std::vector<LineSettings>& lines, std::int64_t allowanceUs);

} // namespace kt26::commission
