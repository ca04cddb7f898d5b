// SPDX-License-Identifier: MIT
#pragma once
// An in-memory Panel with every control the protocol layer touches, as the window starts:
// texts, list sizes, the AD_High check box and the autosenden fill colour. It records the
// message boxes shown. A name it does not know, or a selection past a list's end, throws
// std::out_of_range, so a misspelt control fails a test instead of passing unseen.

#include "protocol/panel.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kt26 {

class MemoryPanel : public Panel {
public:
    struct Message {
        std::string text;
        PanelIcon icon = PanelIcon::None;
        std::string caption;
        bool operator==(const Message&) const = default;
    };

    struct List {
        int count = 0;
        int index = -1;
        bool operator==(const List&) const = default;
    };

    // Everything a reply or command can change, comparable as a whole.
    struct Controls {
        std::map<std::string, std::string, std::less<>> texts;
        std::map<std::string, List, std::less<>> lists;
        std::map<std::string, bool, std::less<>> checks;
        std::map<std::string, std::uint32_t, std::less<>> fills;
        bool operator==(const Controls&) const = default;
    };

    MemoryPanel();

    std::string text(std::string_view control) const override;
    void setText(std::string_view control, std::string_view text) override;
    int listIndex(std::string_view list) const override;
    int listCount(std::string_view list) const override;
    void setListIndex(std::string_view list, int index) override;
    bool checked(std::string_view checkBox) const override;
    void setFillColour(std::string_view shape, std::uint32_t colour) override;
    void showMessage(std::string_view text, PanelIcon icon, std::string_view caption) override;

    void setChecked(std::string_view checkBox, bool on);
    std::uint32_t fillColour(std::string_view shape) const;

    const Controls& controls() const { return state; }
    const std::vector<Message>& messages() const { return shown; }
    void clearMessages() { shown.clear(); }

private:
    Controls state;
    std::vector<Message> shown;
};

} // namespace kt26
