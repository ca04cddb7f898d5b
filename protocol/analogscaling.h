// SPDX-License-Identifier: MIT
#pragma once
// Raw AD readings (reply kinds 37, 60, 61) shown in their field and, for the voltage and
// current types, as a reading in MAV.

#include "codec/frame.h"
#include "protocol/panel.h"
#include "protocol/replykind.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kt26 {

// AD_High chooses the 32-bit CH1 form when the reply is decoded. A frame too short for its
// form changes nothing.
void DecodeAnalog(ReplyKind replyKind, const ByteFrame& replyBytes, Panel& panel);

// MAV's text for raw reading `raw` of a kind under sensor type `typeCode` ("4.000mA", "开路"),
// or nullopt for the types without a reading (resistance thermometers, thermocouples).
std::optional<std::string> AnalogReadingText(ReplyKind replyKind, std::int64_t raw,
                                             std::uint8_t typeCode);
// The raw reading's own text: a CH1 reading past its limit (60000, or 300000 in the 32-bit
// form `wide`) is "错误".
std::string AnalogRawText(ReplyKind replyKind, bool wide, std::int64_t raw);

} // namespace kt26
