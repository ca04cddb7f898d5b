// SPDX-License-Identifier: MIT
#include "ui/main/widgetmessages.h"

#include <QMessageBox>

namespace kt26 {

void WidgetMessageService::show(const Message& message) {
    const QMessageBox::Icon icon =
        message.icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon;
    const QString caption = message.caption.isEmpty() ? kAppTitle : message.caption;
    QMessageBox box(icon, caption, message.text, QMessageBox::Ok, parent_);
    box.exec();
}

} // namespace kt26
