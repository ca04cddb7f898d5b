// SPDX-License-Identifier: MIT
#pragma once
// Raw AD readings (reply kinds 37, 60, 61) shown in their field and, for the voltage and
// current types, as a reading in MAV.

#include "codec/frame.h"
#include "protocol/panel.h"
#include "protocol/replykind.h"

#include <cstdint>

namespace kt26 {

// AD_High chooses the 32-bit CH1 form when the reply is decoded. A frame too short for its
// form changes nothing.
void DecodeAnalog(ReplyKind replyKind, const ByteFrame& replyBytes, Panel& panel);

} // namespace kt26
