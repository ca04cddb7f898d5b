// SPDX-License-Identifier: MIT
#include "testing/memorypanel.h"

#include <stdexcept>

namespace kt26 {

namespace {

// Keeps control values in four maps keyed by name, one per kind, which the constructor fills and
// the named getters and setters reach through one shared lookup. Since that uses find and not
// operator[], a wrong name throws instead of adding an entry, so the set of names stays as
// constructed. A name counts only within its kind: asking text() for "bt", a list, throws as well.
// Constness follows the map, so const getters read while setters write through the returned
// reference.
template <typename Map> auto& lookup(Map& map, std::string_view name) {
    const auto it = map.find(name);
    if (it == map.end()) {
        throw std::out_of_range("MemoryPanel has no control " + std::string(name));
    }
    return it->second;
}

} // namespace

MemoryPanel::MemoryPanel() {
    state.texts = {
        {"TC", ""},         {"Module_T", "1"},    {"tadjust", "0"},       {"fhGPRSaddr", ""},
        {"random_ID", ""},  {"SNEDTIME", "10"},   {"Conversion_H", ""},   {"Conversion_L", ""},
        {"ADCH1", ""},      {"CH_data16Bit", ""}, {"CH_data16BitX2", ""}, {"MAV", "0"},
        {"Slaveaddr", "0"},
    };
    // Each pair is the entry count, then the selected index: "bt" has entries 0 to 11 and starts
    // with none selected.
    state.lists = {
        {"bt", {12, -1}},          {"usart_stop", {3, -1}}, {"usart_PS", {3, -1}},
        {"sensor_type", {20, -1}}, {"protocol", {2, -1}},   {"StopBit", {2, -1}},
        {"Parity", {3, -1}},       {"Combt", {12, -1}},
    };
    state.checks = {{"AD_High", false}};
    state.fills = {{"autosenden", 0x404040}};
}

std::string MemoryPanel::text(std::string_view control) const {
    return lookup(state.texts, control);
}

void MemoryPanel::setText(std::string_view control, std::string_view text) {
    lookup(state.texts, control) = std::string(text);
}

int MemoryPanel::listIndex(std::string_view list) const {
    return lookup(state.lists, list).index;
}

int MemoryPanel::listCount(std::string_view list) const {
    return lookup(state.lists, list).count;
}

void MemoryPanel::setListIndex(std::string_view list, int index) {
    List& l = lookup(state.lists, list);
    // For "protocol", with 2 entries, -1, 0 and 1 pass and 2 throws. Checking before the write
    // keeps the old selection when an index is refused.
    if (index < -1 || index >= l.count) {
        throw std::out_of_range("MemoryPanel: " + std::string(list) + " has no entry " +
                                std::to_string(index));
    }
    l.index = index;
}

bool MemoryPanel::checked(std::string_view checkBox) const {
    return lookup(state.checks, checkBox);
}

void MemoryPanel::setFillColour(std::string_view shape, std::uint32_t colour) {
    lookup(state.fills, shape) = colour;
}

void MemoryPanel::showMessage(std::string_view text, PanelIcon icon, std::string_view caption) {
    // Kept apart from state, so comparing controls() does not notice a message.
    shown.push_back({std::string(text), icon, std::string(caption)});
}

void MemoryPanel::setChecked(std::string_view checkBox, bool on) {
    lookup(state.checks, checkBox) = on;
}

std::uint32_t MemoryPanel::fillColour(std::string_view shape) const {
    return lookup(state.fills, shape);
}

} // namespace kt26
