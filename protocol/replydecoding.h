// SPDX-License-Identifier: MIT
#pragma once
// Showing a module reply on the panel by the kind of reply awaited.

#include "codec/frame.h"
#include "protocol/panel.h"
#include "protocol/protocol.h"

#include <cstdint>

namespace kt26 {

// Drops a frame under two bytes or with a bad CRC; accepts an exception reply (function byte
// with its top bit set) without touching the panel; otherwise decodes by pendingReply.
// signedValue receives the signed 16-bit value of the kinds that read one.
ReplyResult DecodeReply(const ByteFrame& b, ReplyKind pendingReply, const ModuleKeys& keys,
                        float& signedValue, Panel& panel);

} // namespace kt26
