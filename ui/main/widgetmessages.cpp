// SPDX-License-Identifier: MIT
#include "ui/main/widgetmessages.h"

#include "ui/main/texts.h"

#include <QMessageBox>

namespace kt26 {

void WidgetMessageService::show(const Message& message) {
    const QMessageBox::Icon icon =
        message.icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon;
    // The captions are the window's own texts ("KT26调试软件", "警告"), shown in its language.
    const QString caption =
        text::Tr((message.caption.isEmpty() ? kAppTitle : message.caption).toUtf8().constData());
    QMessageBox box(icon, caption, message.text, QMessageBox::Ok, parent_);
    box.exec();
}

} // namespace kt26
