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

struct ReplyRow {
    std::int32_t kind;
    Show show;
    std::string_view control;
};

constexpr std::array<ReplyRow, 18> kRows{{
    {2, Show::Temperature, "TC"},
    {3, Show::Temperature, "Module_T"},
    {4, Show::ResetEcho, ""},
    {5, Show::Colour, "autosenden"},
    {6, Show::Select, "protocol"},
    // The whole register: the interval 300 written by Command27 reads back as 300, not 44.
    {7, Show::Unsigned, "SNEDTIME"},
    {8, Show::Unsigned, "random_ID"},
    {9, Show::Unsigned, "fhGPRSaddr"},
    {10, Show::SelectBt, "bt"},
    {14, Show::Tenths, "Conversion_H"},
    {15, Show::Tenths, "Conversion_L"},
    {31, Show::Tenths, "tadjust"},
    {36, Show::SensorType, "sensor_type"},
    {kReplyCh1, Show::Analog, ""},
    {50, Show::Select, "usart_stop"},
    {51, Show::Select, "usart_PS"},
    {kReplyAdProtocol1, Show::Analog, ""},
    {kReplyAdProtocol2, Show::Analog, ""},
}};

const ReplyRow* findRow(std::int32_t kind) {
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
    if (row.kind == kReplyCh1 && panel.checked("AD_High")) {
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

ReplyResult DecodeReply(const ByteFrame& b, std::int32_t pendingReply, const ModuleKeys& keys,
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
