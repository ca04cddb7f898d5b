// SPDX-License-Identifier: MIT
#pragma once
// The protocol layer's view of the main window: its controls by name.

#include "protocol/panel.h"
#include "toolkit/messages.h"

#include <QString>
#include <QWidget>
#include <map>

namespace kt26 {

class WidgetPanel final : public Panel {
public:
    WidgetPanel(const std::map<QString, QWidget*>& widgets, MessageService& messages);

    std::string text(std::string_view control) const override;
    void setText(std::string_view control, std::string_view text) override;
    int listIndex(std::string_view list) const override;
    int listCount(std::string_view list) const override;
    // Raises the list's own handling (the bt guard, for one) as an operator's pick does.
    void setListIndex(std::string_view list, int index) override;
    bool checked(std::string_view checkBox) const override;
    void setFillColour(std::string_view shape, std::uint32_t colour) override;
    void showMessage(std::string_view text, PanelIcon icon, std::string_view caption) override;

private:
    QWidget* find(std::string_view name) const;
    template <typename T> T* as(std::string_view name) const;

    const std::map<QString, QWidget*>& widgets_;
    MessageService& messages_;
};

} // namespace kt26
