// SPDX-License-Identifier: MIT
#include "ui/main/widgetpanel.h"

#include "ui/main/layout.h"
#include "ui/main/logging.h"
#include "ui/main/protocolwords.h"
#include "ui/widgets/shapewidget.h"

#include <QCheckBox>
#include <QComboBox>

namespace kt26 {

namespace {

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

WidgetPanel::WidgetPanel(const std::map<QString, QWidget*>& widgets, MessageService& messages)
    : widgets_(widgets), messages_(messages) {}

// A name that the window does not have, or of another kind, is the caller's fault: it is
// reported and the call does nothing (no exception may cross the toolkit's handlers).
QWidget* WidgetPanel::find(std::string_view name) const {
    const auto it = widgets_.find(fromUtf8(name));
    if (it == widgets_.end()) {
        qCCritical(lcUi, "Panel: no control named %.*s", int(name.size()), name.data());
        return nullptr;
    }
    return it->second;
}

template <typename T> T* WidgetPanel::as(std::string_view name) const {
    QWidget* found = find(name);
    auto* widget = qobject_cast<T*>(found);
    if (found && !widget) {
        qCCritical(lcUi, "Panel: control %.*s is of another kind", int(name.size()), name.data());
    }
    return widget;
}

std::string WidgetPanel::text(std::string_view control) const {
    QWidget* w = find(control);
    const std::optional<QString> value = w ? ControlText(*w) : std::nullopt;
    if (w && !value) {
        qCCritical(lcUi, "Panel: control %.*s has no text", int(control.size()), control.data());
    }
    return value.value_or(QString()).toStdString();
}

// The protocol's own words ("错误", "开路") come in Chinese and are put up in the current
// language; numbers and frame text pass as they are.
void WidgetPanel::setText(std::string_view control, std::string_view text) {
    QWidget* w = find(control);
    if (w && !SetControlText(*w, ProtocolTextShown(text))) {
        qCCritical(lcUi, "Panel: control %.*s takes no text", int(control.size()), control.data());
    }
}

int WidgetPanel::listIndex(std::string_view list) const {
    auto* combo = as<QComboBox>(list);
    return combo ? combo->currentIndex() : -1;
}

int WidgetPanel::listCount(std::string_view list) const {
    auto* combo = as<QComboBox>(list);
    return combo ? combo->count() : 0;
}

void WidgetPanel::setListIndex(std::string_view list, int index) {
    auto* combo = as<QComboBox>(list);
    if (!combo || index < -1 || index >= combo->count()) {
        return; // the list has no such entry: nothing changes
    }
    combo->setCurrentIndex(index);
}

bool WidgetPanel::checked(std::string_view checkBox) const {
    auto* box = as<QCheckBox>(checkBox);
    return box && box->isChecked();
}

void WidgetPanel::setFillColour(std::string_view shape, std::uint32_t colour) {
    if (auto* lamp = dynamic_cast<ShapeWidget*>(find(shape))) {
        lamp->setFillColour(colour);
    }
}

void WidgetPanel::showMessage(std::string_view text, PanelIcon icon, std::string_view caption) {
    Message message;
    message.text = ProtocolTextShown(text);
    message.icon = icon == PanelIcon::Information ? MessageIcon::Information : MessageIcon::None;
    if (!caption.empty()) {
        message.caption = ProtocolTextShown(caption);
    }
    messages_.show(message);
}

} // namespace kt26
