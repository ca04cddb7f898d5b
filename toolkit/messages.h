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
    // A question with 是 and 否 buttons, 否 the default; true for 是.
    virtual bool ask(const Message& question) = 0;
};

// Records every box instead of showing it; a question gets `answer`.
class CapturedMessages final : public MessageService {
public:
    void show(const Message& message) override { shown.push_back(message); }
    bool ask(const Message& question) override {
        asked.push_back(question);
        return answer;
    }
    std::vector<Message> shown;
    std::vector<Message> asked;
    bool answer = false;
};

} // namespace kt26
