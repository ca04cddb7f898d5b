// SPDX-License-Identifier: MIT
#pragma once
// The protocol layer's fixed texts (protocol/protocoltexts.h, Chinese, no Qt) in the window's
// language. The protocol builds some of its texts from pieces ("通迅地址: 请输入一个整数 (...)",
// "模块拒绝请求: 非法数据地址 (异常码 02)"), so each piece is put up on its own.

#include <QString>
#include <string_view>
#include <vector>

namespace kt26 {

// `text` with every fixed text of the protocol in it in the current language; numbers, frame
// text and the glue between the pieces stay as they are. In Chinese it is `text` itself.
QString ProtocolTextShown(std::string_view text);

// The protocol's fixed texts, each as protocol/protocoltexts.h has it (for the tests).
std::vector<std::string_view> ProtocolFixedTexts();

} // namespace kt26
