// SPDX-License-Identifier: MIT
#include "codec/numtext.h"
#include "protocol/protocol.h"
#include "protocol/protocoltexts.h"

namespace kt26 {

namespace {

std::string_view wordsFor(std::uint8_t code) {
    switch (code) {
    case 0x01:
        return ProtocolTexts::kIllegalFunction;
    case 0x02:
        return ProtocolTexts::kIllegalAddress;
    case 0x03:
        return ProtocolTexts::kIllegalValue;
    case 0x04:
        return ProtocolTexts::kDeviceFailure;
    default:
        return {};
    }
}

} // namespace

std::string ExceptionText(std::uint8_t code) {
    // "模块拒绝请求: 非法数据地址 (异常码 02)", or "模块拒绝请求 (异常码 0B)".
    std::string text(ProtocolTexts::kRefused);
    const std::string_view words = wordsFor(code);
    if (!words.empty()) {
        text += ": ";
        text += words;
    }
    text += " (";
    text += ProtocolTexts::kCodeWord;
    text += ' ' + HexByte(code) + ')';
    return text;
}

} // namespace kt26
