// SPDX-License-Identifier: MIT
#pragma once
// Every text the protocol layer puts on the window, in one place (UTF-8).

#include <string_view>

namespace kt26::ProtocolTexts {

// A set button pressed while its list has no entry selected.
inline constexpr std::string_view kSelectFirst = "请先选择\r\n";
// The module echoed the reset key.
inline constexpr std::string_view kResetDone = "复位成功";
// Temperature error value, or a raw AD reading past its limit.
inline constexpr std::string_view kError = "错误";
inline constexpr std::string_view kOpenCircuit = "开路";
inline constexpr std::string_view kShortCircuit = "短路";
// MAV while an AD reading is outstanding.
inline constexpr std::string_view kNoReading = "---";

// Bad input: "<field>: <what is wanted>".
inline constexpr std::string_view kWantInteger32 = "请输入一个整数 (-2147483648 到 2147483647)";
inline constexpr std::string_view kWantTenths16 = "请输入一个数 (-3276.8 到 3276.7)";

// Field names as the window labels them.
inline constexpr std::string_view kFieldStation = "通迅地址";
inline constexpr std::string_view kFieldAddress = "站地址设置";
inline constexpr std::string_view kFieldOffset = "偏移值设置(-12.8-12.7)";
inline constexpr std::string_view kFieldInterval = "自动发送时间间隔（0.1S）";
inline constexpr std::string_view kFieldUpper = "物理量设置 上限";
inline constexpr std::string_view kFieldLower = "物理量设置 下限";

// Exception replies: "模块拒绝请求: 非法数据地址 (异常码 02)".
inline constexpr std::string_view kRefused = "模块拒绝请求";
inline constexpr std::string_view kCodeWord = "异常码";
inline constexpr std::string_view kIllegalFunction = "非法功能码";
inline constexpr std::string_view kIllegalAddress = "非法数据地址";
inline constexpr std::string_view kIllegalValue = "非法数据值";
inline constexpr std::string_view kDeviceFailure = "设备故障";

// A module key in the settings that is no key: "设置中 [Module] RestartKey 的值 "abc" 不能用: ...".
inline constexpr std::string_view kKeyInSettings = "设置中 [";
inline constexpr std::string_view kKeyValue = " 的值 \"";
inline constexpr std::string_view kKeyUnusable =
    "\" 不能用: 只能是 0 到 65535 的十进制数, 或 0x 后跟 1 到 4 位十六进制数字 (例如 0x55AA)。"
    "命令没有发送";

} // namespace kt26::ProtocolTexts
