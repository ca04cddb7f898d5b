// SPDX-License-Identifier: MIT
#pragma once
// The window as the protocol layer sees it: controls addressed by their names ("TC", "bt",
// "AD_High", "MAV", "autosenden", "Slaveaddr", ...). Texts are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace kt26 {

enum class PanelIcon { None, Information };

class Panel {
public:
    virtual ~Panel() = default;

    // Text of a text box, or caption of a label.
    virtual std::string text(std::string_view control) const = 0;
    virtual void setText(std::string_view control, std::string_view text) = 0;

    // Selected entry of a list, -1 for none.
    virtual int listIndex(std::string_view list) const = 0;
    virtual int listCount(std::string_view list) const = 0;
    // index is -1 (no entry) or below listCount; callers check.
    virtual void setListIndex(std::string_view list, int index) = 0;

    virtual bool checked(std::string_view checkBox) const = 0;

    // Colour number 0x00BBGGRR.
    virtual void setFillColour(std::string_view shape, std::uint32_t colour) = 0;

    // A modal box with an OK button; an empty caption means the application title.
    virtual void showMessage(std::string_view text, PanelIcon icon, std::string_view caption) = 0;
};

} // namespace kt26
