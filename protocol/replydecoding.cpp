// SPDX-License-Identifier: MIT
#include "protocol/replydecoding.h"

#include "codec/numtext.h"
#include "protocol/analogscaling.h"
#include "protocol/protocoltexts.h"

#include <array>
#include <string>
#include <string_view>

namespace kt26 {

namespace {

constexpr float kTemperatureError = -2048.0F;
constexpr std::size_t kShortestException = 5; // address, function, code, CRC
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr int kBtRefused = 8; // "43000", which the PC side cannot use
constexpr int kBtInstead = 5; // "9600"

enum class Show {
    Temperature, // S16(3) in tenths, -2048 shown as "错误"
    Tenths,      // S16(3) in tenths
    Unsigned,    // U16(3)
    Select,      // entry b[4] of the list
    SelectBt,    // entry b[4] of bt, 8 shown as 5
    SensorType,  // the entry of the type code b[4]
    Colour,      // fill colour b[4] * 255: 0 black, 1 pure red
    ResetEcho,   // "复位成功" when b[4] b[5] are the reset key
    Analog,
};

using K = ReplyKind;

struct ReplyRow {
    ReplyKind kind;
    Show show;
    std::string_view control;
};

constexpr std::array<ReplyRow, 18> kRows{{
    {K::Temperature, Show::Temperature, "TC"},
    {K::ModuleTemperature, Show::Temperature, "Module_T"},
    {K::ResetEcho, Show::ResetEcho, ""},
    {K::AutoSendSwitch, Show::Colour, "autosenden"},
    {K::AutoSendProtocol, Show::Select, "protocol"},
    // The whole register: the interval 300 written by Command27 reads back as 300, not 44.
    {K::AutoSendInterval, Show::Unsigned, "SNEDTIME"},
    {K::HardwareId, Show::Unsigned, "random_ID"},
    {K::StationAddress, Show::Unsigned, "fhGPRSaddr"},
    {K::ModuleBaudRate, Show::SelectBt, "bt"},
    {K::UpperLimit, Show::Tenths, "Conversion_H"},
    {K::LowerLimit, Show::Tenths, "Conversion_L"},
    {K::Offset, Show::Tenths, "tadjust"},
    {K::SensorType, Show::SensorType, "sensor_type"},
    {K::Ch1Ad, Show::Analog, "ADCH1"},
    {K::StopBits, Show::Select, "usart_stop"},
    {K::Parity, Show::Select, "usart_PS"},
    {K::Ad16Protocol1, Show::Analog, "CH_data16Bit"},
    {K::Ad16Protocol2, Show::Analog, "CH_data16BitX2"},
}};

const ReplyRow* findRow(ReplyKind kind) {
    for (const ReplyRow& row : kRows) {
        if (row.kind == kind) {
            return &row;
        }
    }
    return nullptr;
}

std::size_t shortestFor(const ReplyRow& row, const Panel& panel) {
    if (row.show == Show::ResetEcho) {
        return 6;
    }
    if (row.kind == ReplyKind::Ch1Ad && panel.checked("AD_High")) {
        return 7;
    }
    return 5;
}

void select(Panel& panel, std::string_view list, int entry) {
    if (entry < panel.listCount(list)) {
        panel.setListIndex(list, entry);
    }
}

void showRow(const ReplyRow& row, const ByteFrame& b, const ModuleKeys& keys, float& signedValue,
             Panel& panel) {
    switch (row.show) {
    case Show::Temperature:
        byte_to_Integer(signedValue, b[3], b[4]);
        panel.setText(row.control, signedValue == kTemperatureError
                                       ? std::string(ProtocolTexts::kError)
                                       : FormatSingle(signedValue / 10.0F));
        break;
    case Show::Tenths:
        byte_to_Integer(signedValue, b[3], b[4]);
        panel.setText(row.control, FormatSingle(signedValue / 10.0F));
        break;
    case Show::Unsigned:
        panel.setText(row.control, std::to_string(b[3] * 256 + b[4]));
        break;
    case Show::Select:
        select(panel, row.control, b[4]);
        break;
    case Show::SelectBt:
        select(panel, row.control, b[4] == kBtRefused ? kBtInstead : b[4]);
        break;
    case Show::SensorType: {
        int entry = -1;
        if (!type_to_ListIndex(b[4], entry) || entry >= panel.listCount(row.control)) {
            entry = -1;
        }
        panel.setListIndex(row.control, entry);
        break;
    }
    case Show::Colour:
        panel.setFillColour(row.control, std::uint32_t{b[4]} * 255U);
        break;
    case Show::ResetEcho:
        if (b[4] == (keys.resetKey >> 8) && b[5] == (keys.resetKey & 0xFF)) {
            panel.showMessage(ProtocolTexts::kResetDone, PanelIcon::None, {});
        }
        break;
    case Show::Analog:
        DecodeAnalog(row.kind, b, panel);
        break;
    }
}

} // namespace

std::string_view ShownIn(ReplyKind kind) {
    const ReplyRow* row = findRow(kind);
    return row != nullptr ? row->control : std::string_view{};
}

ReplyResult DecodeReply(const ByteFrame& b, ReplyKind pendingReply, const ModuleKeys& keys,
                        float& signedValue, Panel& panel) {
    if (b.size() < 2 || !CheckCRC(b)) {
        return {};
    }
    // 01 83 02 C0 F1: the module refused the request with code 02; its CRC is no value.
    if (b.size() >= kShortestException && (b[1] & kExceptionBit) != 0) {
        return {true, b[2]};
    }
    const ReplyRow* row = findRow(pendingReply);
    if (row != nullptr && b.size() >= shortestFor(*row, panel)) {
        showRow(*row, b, keys, signedValue, panel);
    }
    return {true, std::nullopt};
}

} // namespace kt26
