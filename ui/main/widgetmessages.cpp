// SPDX-License-Identifier: MIT
#include "ui/main/widgetmessages.h"

#include "ui/main/texts.h"

#include <QMessageBox>
#include <QPushButton>

namespace kt26 {

namespace {

// The captions are the window's own texts ("KT26调试软件", "警告"), shown in its language.
QString captionOf(const Message& message) {
    // An empty caption falls back to the application title, so both take the same way through the
    // translation.
    return text::Tr((message.caption.isEmpty() ? kAppTitle : message.caption).toUtf8().constData());
}

} // namespace

void WidgetMessageService::show(const Message& message) {
    // Icons other than Information show none.
    const QMessageBox::Icon icon =
        message.icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon;
    QMessageBox box(icon, captionOf(message), message.text, QMessageBox::Ok, parent_);
    // exec() blocks until the operator closes the box.
    box.exec();
}

bool WidgetMessageService::ask(const Message& question) {
    QMessageBox box(QMessageBox::Question, captionOf(question), question.text,
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // Enter answers No, so a question is never agreed to by a stray key.
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(text::Tr(text::kYes));
    box.button(QMessageBox::No)->setText(text::Tr(text::kNo));
    // Closing the box or pressing Escape gives a result other than Yes and so counts as No.
    return box.exec() == QMessageBox::Yes;
}

} // namespace kt26
