// SPDX-License-Identifier: MIT
#pragma once
// Modal message boxes with a text, an OK button, no icon or the information icon, and a
// caption. The program shows them; tests capture them.

#include <QString>
#include <vector>

namespace kt26 {

inline const QString kAppTitle = QStringLiteral("KT26调试软件");

enum class MessageIcon { None, Information };

struct Message {
    QString text;
    MessageIcon icon = MessageIcon::None;
    QString caption = kAppTitle;

    bool operator==(const Message&) const = default;
};

class MessageService {
public:
    virtual ~MessageService() = default;
    // Returns when the operator has pressed OK.
    virtual void show(const Message& message) = 0;
};

// Records every box instead of showing it.
class CapturedMessages final : public MessageService {
public:
    void show(const Message& message) override { shown.push_back(message); }
    std::vector<Message> shown;
};

} // namespace kt26
