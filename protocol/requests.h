// SPDX-License-Identifier: MIT
#pragma once
// Running one button's command on the panel.

#include "protocol/panel.h"
#include "protocol/protocol.h"
#include "protocol/requesttable.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kt26 {

// Checks every input, then the selection the row needs; only then sets pendingReply, blanks
// the row's field and returns the request text. On a bad input or a refusal it shows the
// message, changes nothing else and returns nothing.
std::optional<std::string> RunRequest(const RequestRow& row, Panel& panel, const ModuleKeys& keys,
                                      ReplyKind& pendingReply);

} // namespace kt26
