// SPDX-License-Identifier: MIT
#include "protocol/requesttable.h"

#include <array>

namespace kt26 {

namespace {

constexpr std::uint8_t kRead = 0x03;
constexpr std::uint8_t kReadInput = 0x04;
constexpr std::uint8_t kWrite = 0x06;

using D = DataBytes;
using B = Blank;
using R = Refusal;
using K = ReplyKind;

// clang-format off
constexpr std::array kRows{
    // button      fn          reg     reply                 data              source          fixed blank         blanked            ---    refused
    RequestRow{"Command20", kRead,      0x0001, K::StationAddress,     D::Fixed,         "",             1, B::Space,     "fhGPRSaddr",     false, R::Never},
    RequestRow{"Command7",  kRead,      0x0003, K::ModuleBaudRate,     D::Fixed,         "",             1, B::None,      "",               false, R::Never},
    RequestRow{"Command10", kRead,      0x0004, K::Offset,             D::Fixed,         "",             1, B::Empty,     "tadjust",        false, R::Never},
    RequestRow{"Command11", kRead,      0x0005, K::ModuleTemperature,  D::Fixed,         "",             1, B::Empty,     "Module_T",       false, R::Never},
    RequestRow{"Command35", kRead,      0x0007, K::SensorType,         D::Fixed,         "",             1, B::ClearList, "sensor_type",    false, R::Never},
    RequestRow{"Command65", kRead,      0x0008, K::StopBits,           D::Fixed,         "",             1, B::ClearList, "usart_stop",     false, R::Never},
    RequestRow{"Command55", kRead,      0x0009, K::Parity,             D::Fixed,         "",             1, B::ClearList, "usart_PS",       false, R::Never},
    RequestRow{"Command8",  kRead,      0x000A, K::Temperature,        D::Fixed,         "",             1, B::Empty,     "TC",             false, R::Never},
    RequestRow{"Command2",  kRead,      0x000A, K::AutoSendSwitch,     D::Fixed,         "",             1, B::None,      "",               false, R::Never},
    RequestRow{"Command26", kRead,      0x000B, K::AutoSendInterval,   D::Fixed,         "",             1, B::None,      "",               false, R::Never},
    RequestRow{"Command24", kRead,      0x000C, K::AutoSendProtocol,   D::Fixed,         "",             1, B::None,      "",               false, R::Never},
    RequestRow{"Command36", kRead,      0x0021, K::HardwareId,         D::Fixed,         "",             1, B::Space,     "random_ID",      false, R::Never},
    RequestRow{"Command14", kRead,      0x003C, K::UpperLimit,         D::Fixed,         "",             1, B::Space,     "Conversion_H",   false, R::Never},
    RequestRow{"Command16", kRead,      0x0050, K::LowerLimit,         D::Fixed,         "",             1, B::Space,     "Conversion_L",   false, R::Never},
    RequestRow{"Command18", kRead,      0x0190, K::Ch1Ad,              D::Ch1Count,      "",             1, B::Space,     "ADCH1",          true,  R::Never},
    RequestRow{"Command47", kRead,      0x0000, K::Ad16Protocol1,      D::Fixed,         "",             1, B::Space,     "CH_data16Bit",   true,  R::Never},
    RequestRow{"Command46", kReadInput, 0x0000, K::Ad16Protocol2,      D::Fixed,         "",             1, B::Space,     "CH_data16BitX2", true,  R::Never},

    RequestRow{"Command21", kWrite,     0x0001, K::None,               D::FieldSplit16,  "fhGPRSaddr",   0, B::None,      "",               false, R::Never},
    RequestRow{"Command6",  kWrite,     0x0003, K::None,               D::ListIndex,     "bt",           0, B::None,      "",               false, R::NoSelection},
    RequestRow{"Command9",  kWrite,     0x0004, K::None,               D::FieldTenths16, "tadjust",      0, B::None,      "",               false, R::Never},
    RequestRow{"Command34", kWrite,     0x0007, K::None,               D::ListSensor,    "sensor_type",  0, B::None,      "",               false, R::NoSelection},
    RequestRow{"Command64", kWrite,     0x0008, K::None,               D::ListIndex,     "usart_stop",   0, B::None,      "",               false, R::NoSelection},
    RequestRow{"Command60", kWrite,     0x0009, K::None,               D::ListIndex,     "usart_PS",     0, B::None,      "",               false, R::NoSelection},
    RequestRow{"Command19", kWrite,     0x000A, K::None,               D::Fixed,         "",             1, B::None,      "",               false, R::Never},
    RequestRow{"Command22", kWrite,     0x000A, K::None,               D::Fixed,         "",             0, B::None,      "",               false, R::Never},
    RequestRow{"Command27", kWrite,     0x000B, K::None,               D::FieldSplit16,  "SNEDTIME",     0, B::None,      "",               false, R::Never},
    // Refused without a selection: writing index -1 would give 00 FF, a protocol that does not exist.
    RequestRow{"Command3",  kWrite,     0x000C, K::None,               D::ListSplit16,   "protocol",     0, B::None,      "",               false, R::NoSelection},
    RequestRow{"Command38", kWrite,     0x0025, K::None,               D::RestartKey,    "",             0, B::None,      "",               false, R::Never},
    RequestRow{"Command25", kWrite,     0x0109, K::ResetEcho,          D::ResetKey,      "",             0, B::None,      "",               false, R::Never},
    RequestRow{"Command15", kWrite,     0x003C, K::None,               D::FieldTenths16, "Conversion_H", 0, B::None,      "",               false, R::Never},
    // Tenths of the text like the upper limit, so 12.5 is written as 125, not 120.
    RequestRow{"Command17", kWrite,     0x0050, K::None,               D::FieldTenths16, "Conversion_L", 0, B::None,      "",               false, R::Never},
};
// clang-format on

} // namespace

std::span<const RequestRow> RequestTable() {
    return kRows;
}

const RequestRow* FindRequest(std::string_view button) {
    for (const RequestRow& row : kRows) {
        if (row.button == button) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace kt26
