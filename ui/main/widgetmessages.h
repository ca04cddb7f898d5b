// SPDX-License-Identifier: MIT
#pragma once
// Message boxes of the program: modal, an OK button, no icon or the information icon; and
// questions with 是 and 否.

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
    bool ask(const Message& question) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace kt26
