// SPDX-License-Identifier: MIT
#include "protocol/requests.h"

#include "codec/numtext.h"
#include "protocol/fieldinput.h"
#include "protocol/protocoltexts.h"
#include "protocol/sensortable.h"

namespace kt26 {

namespace {

constexpr std::string_view kStation = "Slaveaddr";
constexpr std::uint16_t kCh1WideRegister = 0x0334;

struct Data {
    std::string bytes;
    std::uint16_t reg = 0;
    std::string message; // set when the command must not be sent
};

std::string word(std::uint16_t v) {
    return HexByte(v >> 8) + ' ' + HexByte(v & 0xFF);
}

Data refused(std::string message) {
    return {{}, 0, std::move(message)};
}

Data fromField(const RequestRow& row, const Panel& panel, InputRule rule) {
    const auto v = ReadField(panel, row.source, rule);
    if (!v) {
        return refused(BadInputMessage(row.source, rule));
    }
    if (rule == InputRule::Integer32) {
        return {Split16(static_cast<std::int32_t>(*v)), row.reg, {}};
    }
    return {Signed16(static_cast<std::int16_t>(*v)), row.reg, {}};
}

Data fromList(const RequestRow& row, const Panel& panel) {
    const int index = panel.listIndex(row.source);
    if (row.refusal == Refusal::NoSelection && index < 0) {
        return refused(std::string(ProtocolTexts::kSelectFirst));
    }
    switch (row.data) {
    case DataBytes::ListSensor:
        if (const auto code = SensorTypeCodeOf(index)) {
            return {"00 " + HexByte(*code), row.reg, {}};
        }
        return refused(std::string(ProtocolTexts::kSelectFirst));
    case DataBytes::ListSplit16:
        return {Split16(index), row.reg, {}};
    default:
        return {"00 " + HexByte(index), row.reg, {}};
    }
}

Data dataOf(const RequestRow& row, const Panel& panel, const ModuleKeys& keys) {
    switch (row.data) {
    case DataBytes::Fixed:
        return {word(row.fixed), row.reg, {}};
    case DataBytes::Ch1Count:
        return panel.checked("AD_High") ? Data{word(2), kCh1WideRegister, {}}
                                        : Data{word(1), row.reg, {}};
    case DataBytes::FieldSplit16:
        return fromField(row, panel, InputRule::Integer32);
    case DataBytes::FieldTenths16:
        return fromField(row, panel, InputRule::Tenths16);
    case DataBytes::ListIndex:
    case DataBytes::ListSensor:
    case DataBytes::ListSplit16:
        return fromList(row, panel);
    case DataBytes::RestartKey:
        return {word(keys.restartKey), row.reg, {}};
    case DataBytes::ResetKey:
        return {word(keys.resetKey), row.reg, {}};
    }
    return refused({});
}

void showRefusal(Panel& panel, std::string_view message) {
    panel.showMessage(message, PanelIcon::None, {});
}

void blankDisplay(const RequestRow& row, Panel& panel) {
    switch (row.blank) {
    case Blank::None:
        break;
    case Blank::Space:
        panel.setText(row.blankControl, " ");
        break;
    case Blank::Empty:
        panel.setText(row.blankControl, "");
        break;
    case Blank::ClearList:
        panel.setListIndex(row.blankControl, -1);
        break;
    }
    if (row.dashMav) {
        panel.setText("MAV", ProtocolTexts::kNoReading);
    }
}

} // namespace

std::optional<std::string> RunRequest(const RequestRow& row, Panel& panel, const ModuleKeys& keys,
                                      ReplyKind& pendingReply) {
    const auto station = StationAddress(panel);
    if (!station) {
        showRefusal(panel, BadInputMessage(kStation, InputRule::Integer32));
        return std::nullopt;
    }
    const Data data = dataOf(row, panel, keys);
    if (!data.message.empty()) {
        showRefusal(panel, data.message);
        return std::nullopt;
    }
    pendingReply = row.pendingReply;
    blankDisplay(row, panel);
    return HexByte(*station) + ' ' + HexByte(row.function) + ' ' + word(data.reg) + ' ' +
           data.bytes;
}

} // namespace kt26
