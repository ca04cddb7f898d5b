// SPDX-License-Identifier: MIT
#pragma once
// The module's protocol as the main window drives it: one command per read or set button,
// the reply kind awaited, and the decoding of replies into the panel.

#include "codec/frame.h"
#include "protocol/panel.h"
#include "protocol/replykind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kt26 {

// The module firmware's keys; the tool reads them from the settings ("Module" section,
// "RestartKey" and "ResetKey") and kt26sim takes the same defaults.
struct ModuleKeys {
    static constexpr std::uint16_t kDefaultRestartKey = 0x55AA;
    static constexpr std::uint16_t kDefaultResetKey = 0xA55A;
    std::uint16_t restartKey = kDefaultRestartKey;
    std::uint16_t resetKey = kDefaultResetKey;
};

// Sensor list index <-> type code. ListIndex_to_type leaves outData as it was for an index
// outside 0..19; type_to_ListIndex returns false for a code not in the table.
void ListIndex_to_type(std::uint8_t intype, std::uint8_t& outData);
bool type_to_ListIndex(std::uint8_t intype, int& outData);

// The signed 16-bit value of high byte a and low byte B, into the single-precision Nums.
void byte_to_Integer(float& Nums, std::uint8_t a, std::uint8_t B);

struct ReplyResult {
    bool accepted = false;
    // Set when the function byte has its top bit set: the module refused the request.
    std::optional<std::uint8_t> exceptionCode;
};

// Plain words for an exception code: "模块拒绝请求: 非法数据地址 (异常码 02)"; codes without
// words by number only.
std::string ExceptionText(std::uint8_t code);

class Protocol {
public:
    explicit Protocol(ModuleKeys keys = {});

    // Names of every read and set button, in the order of the window's command tables.
    static const std::vector<std::string_view>& Buttons();

    // The key a button's request carries, if any.
    enum class Key { Restart, Reset };
    static std::optional<Key> KeyOf(std::string_view button);

    // Runs the button's command: sets PendingReply, blanks its display field and returns the
    // request text (six bytes, no CRC); or shows its message on the panel and returns nothing,
    // changing nothing else.
    std::optional<std::string> RunCommand(std::string_view button, Panel& panel);

    // Checks length and CRC, then decodes by PendingReply into the panel.
    ReplyResult ProcessReply(const ByteFrame& replyBytes, Panel& panel);

    ReplyKind PendingReply = ReplyKind::None;
    float SignedValue = 0.0F;
    ModuleKeys keys;
};

} // namespace kt26
