// SPDX-License-Identifier: MIT
#pragma once
// Showing a module reply on the panel by the kind of reply awaited.

#include "codec/frame.h"
#include "protocol/panel.h"
#include "protocol/protocol.h"

#include <cstdint>
#include <string_view>

namespace kt26 {

// Drops a frame under two bytes or with a bad CRC; accepts an exception reply (function byte
// with its top bit set) without touching the panel; otherwise decodes by pendingReply.
// signedValue receives the signed 16-bit value of the kinds that read one.
// The control a reply of this kind writes its value into; empty for the kinds that write none
// (a write's echo) or show a message (the reset's echo). AD readings also set MAV.
std::string_view ShownIn(ReplyKind kind);

ReplyResult DecodeReply(const ByteFrame& b, ReplyKind pendingReply, const ModuleKeys& keys,
                        float& signedValue, Panel& panel);

} // namespace kt26
