// SPDX-License-Identifier: MIT
#include "protocol/protocol.h"

#include "protocol/replydecoding.h"
#include "protocol/requests.h"
#include "protocol/requesttable.h"

namespace kt26 {

void byte_to_Integer(float& Nums, std::uint8_t a, std::uint8_t B) {
    Nums = static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(a << 8 | B)));
}

Protocol::Protocol(ModuleKeys moduleKeys) : keys(moduleKeys) {}

const std::vector<std::string_view>& Protocol::Buttons() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const RequestRow& row : RequestTable()) {
            v.push_back(row.button);
        }
        return v;
    }();
    return names;
}

std::optional<Protocol::Key> Protocol::KeyOf(std::string_view button) {
    const RequestRow* row = FindRequest(button);
    if (row == nullptr) {
        return std::nullopt;
    }
    switch (row->data) {
    case DataBytes::RestartKey:
        return Key::Restart;
    case DataBytes::ResetKey:
        return Key::Reset;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> Protocol::RunCommand(std::string_view button, Panel& panel) {
    const RequestRow* row = FindRequest(button);
    if (row == nullptr) {
        return std::nullopt;
    }
    return RunRequest(*row, panel, keys, PendingReply);
}

ReplyResult Protocol::ProcessReply(const ByteFrame& replyBytes, Panel& panel) {
    return DecodeReply(replyBytes, PendingReply, keys, SignedValue, panel);
}

} // namespace kt26
