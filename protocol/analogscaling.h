// SPDX-License-Identifier: MIT
#pragma once
// Raw AD readings (reply kinds 37, 60, 61) shown in their field and, for the voltage and
// current types, as a reading in MAV.

#include "codec/frame.h"
#include "protocol/panel.h"

#include <cstdint>

namespace kt26 {

inline constexpr std::int32_t kReplyCh1 = 37;
inline constexpr std::int32_t kReplyAdProtocol1 = 60;
inline constexpr std::int32_t kReplyAdProtocol2 = 61;

// AD_High chooses the 32-bit CH1 form when the reply is decoded. A frame too short for its
// form changes nothing.
void DecodeAnalog(std::int32_t replyKind, const ByteFrame& replyBytes, Panel& panel);

} // namespace kt26
