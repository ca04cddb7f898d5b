// SPDX-License-Identifier: MIT
#pragma once
// Message boxes of the program: modal, an OK button, no icon or the information icon.

#include "toolkit/messages.h"

#include <QPointer>
#include <QWidget>

namespace kt26 {

class WidgetMessageService final : public MessageService {
public:
    // Boxes are centred over `parent` when it is given.
    explicit WidgetMessageService(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void show(const Message& message) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace kt26
