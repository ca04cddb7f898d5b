// SPDX-License-Identifier: MIT
#pragma once
// Every text that the main window shows, in one place (UTF-8), Chinese as the window shows it
// by default. Each is marked for translation in the context "frmMain": put up through
// Tr() (or QCoreApplication::translate("frmMain", ...)), it shows in the chosen language.

#include "protocol/modulelists.h"

#include <QCoreApplication>
#include <QString>
#include <array>
#include <string_view>

namespace kt26 {

inline constexpr char kMakerAddress[] = "http://www.quorvane.example";

namespace text {

inline constexpr char kContext[] = "frmMain";

// A text of this header in the current language.
inline QString Tr(const char* source) {
    return QCoreApplication::translate(kContext, source);
}

// The caption is this prefix and the maker's host in capitals: "KT26 调试软件
// WWW.QUORVANE.EXAMPLE".
inline constexpr char kCaptionPrefix[] = QT_TRANSLATE_NOOP("frmMain", "KT26 调试软件 ");
inline constexpr char kTitleLabel[] = QT_TRANSLATE_NOOP("frmMain", "KT26调试软件");

// Button captions used by many frames.
inline constexpr char kRead[] = QT_TRANSLATE_NOOP("frmMain", "读取");
inline constexpr char kSet[] = QT_TRANSLATE_NOOP("frmMain", "设置");
inline constexpr char kOpen[] = QT_TRANSLATE_NOOP("frmMain", "打开");
inline constexpr char kClose[] = QT_TRANSLATE_NOOP("frmMain", "关闭");

// Frame captions.
inline constexpr char kFramePhysical[] = QT_TRANSLATE_NOOP("frmMain", "物理量设置");
inline constexpr char kFrameAd[] = QT_TRANSLATE_NOOP("frmMain", "实时AD值");
inline constexpr char kFrameAd16P1[] = QT_TRANSLATE_NOOP("frmMain", "实时AD值（16Bit)协议1");
inline constexpr char kFrameAd16P2[] = QT_TRANSLATE_NOOP("frmMain", "实时AD值（16Bit)协议2");
inline constexpr char kFrameModuleTemp[] = QT_TRANSLATE_NOOP("frmMain", "模块温度");
inline constexpr char kFrameOffset[] = QT_TRANSLATE_NOOP("frmMain", "偏移值设置(-12.8-12.7)");
inline constexpr char kFrameTemp[] = QT_TRANSLATE_NOOP("frmMain", "实时温度");
inline constexpr char kFrameSendInterval[] =
    QT_TRANSLATE_NOOP("frmMain", "自动发送时间间隔（0.1S）");
inline constexpr char kFrameSendProtocol[] = QT_TRANSLATE_NOOP("frmMain", "自动发送协议");
inline constexpr char kFrameAutoSend[] = QT_TRANSLATE_NOOP("frmMain", "自动发送功能");
inline constexpr char kFrameSlaveAddr[] = QT_TRANSLATE_NOOP("frmMain", "通迅地址");
inline constexpr char kFrameId[] = "ID";
inline constexpr char kFrameSensor[] = QT_TRANSLATE_NOOP("frmMain", "传感器类型设置");
inline constexpr char kFrameParity[] = QT_TRANSLATE_NOOP("frmMain", "校验");
inline constexpr char kFrameStop[] = QT_TRANSLATE_NOOP("frmMain", "停止位");
inline constexpr char kFrameBaud[] = QT_TRANSLATE_NOOP("frmMain", "波特率");
inline constexpr char kFramePort[] = QT_TRANSLATE_NOOP("frmMain", "通迅口");
inline constexpr char kFrameStation[] = QT_TRANSLATE_NOOP("frmMain", "站地址设置");

// Other captions and initial texts.
inline constexpr char kUpperRead[] = QT_TRANSLATE_NOOP("frmMain", "上限读取");
inline constexpr char kUpperSet[] = QT_TRANSLATE_NOOP("frmMain", "上限设置");
inline constexpr char kLowerRead[] = QT_TRANSLATE_NOOP("frmMain", "下限读取");
inline constexpr char kLowerSet[] = QT_TRANSLATE_NOOP("frmMain", "下限设置");
inline constexpr char kCh1Read[] = QT_TRANSLATE_NOOP("frmMain", "CH1读取");
inline constexpr char kBits32[] = QT_TRANSLATE_NOOP("frmMain", "32位");
inline constexpr char kRestart[] = QT_TRANSLATE_NOOP("frmMain", "重启模块");
inline constexpr char kResetComm[] = QT_TRANSLATE_NOOP("frmMain", "复位通信参数");
inline constexpr char kClear[] = "CLR";
inline constexpr char kAutoFind[] = QT_TRANSLATE_NOOP("frmMain", "自动查找");
inline constexpr char kPleaseChoose[] = QT_TRANSLATE_NOOP("frmMain", "请选择");
inline constexpr char kMonitorStart[] = QT_TRANSLATE_NOOP("frmMain", "本软件不支持43000波特率");

// Tooltips.
inline constexpr char kTipRealTemp[] = QT_TRANSLATE_NOOP("frmMain", "实时温度");
inline constexpr char kTipAd16[] =
    QT_TRANSLATE_NOOP("frmMain", "读取前先选择通道和读取输取输入类型，否则显示的值将会不对");
inline constexpr char kTipReset[] = QT_TRANSLATE_NOOP(
    "frmMain", "在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1");
inline constexpr char kTipNo43000[] = QT_TRANSLATE_NOOP("frmMain", "不支持43000");
inline constexpr char kTipSlaveAddr[] =
    QT_TRANSLATE_NOOP("frmMain", "需要配置的设备的站地址,0为广播地址");
inline constexpr char kTipRandomId[] = QT_TRANSLATE_NOOP("frmMain", "硬件随机编号");
inline constexpr char kTipSensorFrame[] = "(-12.8-12.7)";
inline constexpr char kTipSensor[] =
    QT_TRANSLATE_NOOP("frmMain", "RTD型可选PT100/PT1000,TC型可选8种类型");
inline constexpr char kTipParity[] = QT_TRANSLATE_NOOP("frmMain", "可设置为物理量或AD值显示");
inline constexpr char kTipStop[] =
    QT_TRANSLATE_NOOP("frmMain", "PC端不支持1.5，可使用2.0停止位测试");
inline constexpr char kTipStopBit[] = QT_TRANSLATE_NOOP("frmMain", "不支持1.5位");
inline constexpr char kTipAutoFind[] = QT_TRANSLATE_NOOP("frmMain", "请先关闭串口");
// The temperature fields have no room for a unit beside them.
inline constexpr char kTipCelsius[] = QT_TRANSLATE_NOOP("frmMain", "单位: °C");

// List entries.
// The module's lists bt, Combt, usart_PS, usart_stop and sensor_type come from
// protocol/modulelists.h and protocol/sensortable.h; protocol's entries are translated, so
// they stand here for the translation tools and must read as the module's names.
inline constexpr std::array<const char*, 2> kProtocols{QT_TRANSLATE_NOOP("frmMain", "协议1"),
                                                       QT_TRANSLATE_NOOP("frmMain", "协议2")};
static_assert(std::string_view(kProtocols[0]) == kAutoSendProtocolNames[0] &&
              std::string_view(kProtocols[1]) == kAutoSendProtocolNames[1]);
inline constexpr std::array<const char*, 2> kPcStop{"1", "2"};
inline constexpr std::array<const char*, 3> kPcParity{"None", "Odd", "Even"};
inline constexpr char kPortPrefix[] = "COM";

// Message boxes.
inline constexpr char kNoPortFound[] = QT_TRANSLATE_NOOP("frmMain", "未发现串口!");
inline constexpr char kWarning[] = QT_TRANSLATE_NOOP("frmMain", "警告");
inline constexpr char kPortNotOpen[] = QT_TRANSLATE_NOOP("frmMain", "串口未打开!");
// A question's buttons.
inline constexpr char kYes[] = QT_TRANSLATE_NOOP("frmMain", "是");
inline constexpr char kNo[] = QT_TRANSLATE_NOOP("frmMain", "否");

// Monitor lines.
inline constexpr char kSent[] = QT_TRANSLATE_NOOP("frmMain", "发送: ");
inline constexpr char kReceived[] = QT_TRANSLATE_NOOP("frmMain", "接收: ");
inline constexpr char kSendFailed[] = QT_TRANSLATE_NOOP("frmMain", "发送失败: 串口没有写出整帧 ");
inline constexpr char kScanStart[] = QT_TRANSLATE_NOOP("frmMain", "开始检测: COM-");
inline constexpr char kScanEnd[] = QT_TRANSLATE_NOOP("frmMain", "完成检测: COM-");
inline constexpr char kScanRate[] = QT_TRANSLATE_NOOP("frmMain", ", 波特率 = ");
inline constexpr char kScanOk[] = QT_TRANSLATE_NOOP("frmMain", "通讯正常");
inline constexpr char kScanTimeout[] = QT_TRANSLATE_NOOP("frmMain", "通讯超时");
inline constexpr char kScanReply[] = QT_TRANSLATE_NOOP("frmMain", "收到: ");
inline constexpr char kScanIndent[] = "    ";
inline constexpr char kScanDone[] = QT_TRANSLATE_NOOP("frmMain", "检测完成!");
// The outcome of a request beside the traffic lines: %1 the milliseconds waited, %2 the
// port's rate, %3 its parity, %4 the station address asked.
inline constexpr char kNoReply[] = QT_TRANSLATE_NOOP(
    "frmMain", "无应答 (已等待 %1 ms): 请检查波特率 (%2)、校验 (%3) 和站地址 (%4) 是否与模块一致");
inline constexpr char kBadCrc[] = QT_TRANSLATE_NOOP("frmMain", "校验错误: ");
// The menu's tools send to the station the buttons would, but never to the broadcast
// address unless the field holds 0 itself; %1 the field's text.
inline constexpr char kToolBroadcast[] = QT_TRANSLATE_NOOP(
    "frmMain", "通迅地址 %1 会发往广播地址 0: 请填写模块自己的站地址，或填 0 以发往广播地址");
// 显示时间: the time before each monitor entry.
inline constexpr char kTimeStampFormat[] = "HH:mm:ss.zzz ";

// The session log's outcome words, and why it stopped; %1 the folder or file, %2 the
// system's words.
inline constexpr char kLogSent[] = QT_TRANSLATE_NOOP("frmMain", "发送");
inline constexpr char kLogSendFailed[] = QT_TRANSLATE_NOOP("frmMain", "发送失败");
inline constexpr char kLogReceived[] = QT_TRANSLATE_NOOP("frmMain", "接收");
inline constexpr char kLogRefused[] = QT_TRANSLATE_NOOP("frmMain", "异常");
inline constexpr char kLogBadCrc[] = QT_TRANSLATE_NOOP("frmMain", "校验错误");
inline constexpr char kLogNoReply[] = QT_TRANSLATE_NOOP("frmMain", "无应答");
inline constexpr char kLogNoFolder[] = QT_TRANSLATE_NOOP("frmMain", "会话日志: 不能建立文件夹 %1");
inline constexpr char kLogNotWritten[] =
    QT_TRANSLATE_NOOP("frmMain", "会话日志: 不能写入 %1 (%2), 日志已停止");

// Why a port did not open or went away; %1 is the port's name ("COM3"), %2 the device path,
// %3 the device's group, %4 the rate, %5 the system's own words, %6 the device the number
// stands for now, %7 the PID of the program that holds the device.
inline constexpr char kOpenFailed[] = QT_TRANSLATE_NOOP("frmMain", "串口 %1 没有打开: ");
inline constexpr char kPortMoved[] =
    QT_TRANSLATE_NOOP("frmMain", "%1 列出时是 %2, 现在是 %6; 请重新打开程序或刷新串口列表");
inline constexpr char kNothingNow[] = QT_TRANSLATE_NOOP("frmMain", "无设备");
inline constexpr char kSameNameOtherDevice[] = QT_TRANSLATE_NOOP("frmMain", "%2 (已是另一个设备)");
inline constexpr char kWhyNotSerial[] =
    QT_TRANSLATE_NOOP("frmMain", "%2 不是串口设备，请检查端口文件夹里 %1 的链接");
// At Load, for each device that is there but may not be opened.
inline constexpr char kPortRefused[] = QT_TRANSLATE_NOOP("frmMain", "串口 %1 (%2) 不能打开: ");
inline constexpr char kPortLost[] =
    QT_TRANSLATE_NOOP("frmMain", "串口 %1 已断开 (设备被拔出或程序已结束)，串口已关闭");
inline constexpr char kWhyNoPermission[] =
    QT_TRANSLATE_NOOP("frmMain", "没有访问 %2 的权限。该设备属于 %3 组，请执行 "
                                 "sudo usermod -aG %3 $USER 然后重新登录");
inline constexpr char kWhyNoPermissionNoGroup[] = QT_TRANSLATE_NOOP(
    "frmMain",
    "没有访问 %2 的权限。请用 ls -l %2 查看设备所属的组，执行 sudo usermod -aG <组名> $USER "
    "然后重新登录");
inline constexpr char kWhyInUse[] =
    QT_TRANSLATE_NOOP("frmMain", "%2 正被其他程序使用，请先关闭那个程序");
inline constexpr char kWhyInUseBy[] =
    QT_TRANSLATE_NOOP("frmMain", "%2 正被其他程序使用 (PID %7)，请先关闭那个程序");
inline constexpr char kWhyNoDevice[] =
    QT_TRANSLATE_NOOP("frmMain", "没有这个设备 %2，请检查连接线或重新插上串口适配器");
inline constexpr char kWhyRate[] =
    QT_TRANSLATE_NOOP("frmMain", "PC 串口不支持波特率 %4，请选择其他波特率");
inline constexpr char kWhySetting[] =
    QT_TRANSLATE_NOOP("frmMain", "%2 不支持所选的波特率 %4、停止位或校验，请换一种设置");
inline constexpr char kWhyNoRs485[] = QT_TRANSLATE_NOOP(
    "frmMain",
    "%2 的驱动没有 RS-485 模式，无法切换方向线 (RTS)；转换器需要支持内核 RS-485 "
    "模式 (TIOCSRS485) 的驱动，或者自己切换收发方向 (此时请关闭 视图 → RS-485 方向控制)");
inline constexpr char kWhyOther[] = "%5";
inline constexpr char kWhyUnknown[] =
    QT_TRANSLATE_NOOP("frmMain", "串口库没有说明原因，请检查设备和连接线");
inline constexpr char kDetailSuffix[] = " (%5)";

} // namespace text
} // namespace kt26
