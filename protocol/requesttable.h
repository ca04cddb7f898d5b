// SPDX-License-Identifier: MIT
#pragma once
// One row per read or set button: what it asks of the module and what it does to the window
// before the request goes out.

#include "protocol/replykind.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace kt26 {

enum class DataBytes {
    Fixed,         // `fixed`, high byte first: the register count of a read, or a switch value
    Ch1Count,      // 01 90 00 01, or 03 34 00 02 (32-bit form) when AD_High is checked
    FieldSplit16,  // Split16 of the integer in field `source`
    FieldTenths16, // Signed16 of the number in field `source` times ten
    ListIndex,     // 00, then HexByte of the index selected in list `source`
    ListSensor,    // 00, then HexByte of the type code of the selected sensor_type entry
    ListSplit16,   // Split16 of the index selected in list `source`
    RestartKey,
    ResetKey,
};

enum class Blank {
    None,
    Space,     // text becomes " "
    Empty,     // text becomes empty
    ClearList, // no entry selected
};

enum class Refusal {
    Never,
    NoSelection, // "请先选择" while list `source` has no entry selected
};

struct RequestRow {
    std::string_view button;
    std::uint8_t function;
    std::uint16_t reg;
    ReplyKind pendingReply;
    DataBytes data;
    std::string_view source; // field or list the data bytes come from
    std::uint16_t fixed;
    Blank blank;
    std::string_view blankControl;
    bool dashMav; // MAV caption becomes "---" while an AD reading is outstanding
    Refusal refusal;
};

// Reads first, then writes, in the order of the window's command tables.
std::span<const RequestRow> RequestTable();
const RequestRow* FindRequest(std::string_view button);

} // namespace kt26
