// SPDX-License-Identifier: MIT
#pragma once
// Every text that the main window shows, in one place (UTF-8).

#include <array>

namespace kt26 {

inline constexpr char kMakerAddress[] = "http://www.quorvane.example";

namespace text {

// The caption is this prefix and the maker's host in capitals: "KT26 调试软件
// WWW.QUORVANE.EXAMPLE".
inline constexpr char kCaptionPrefix[] = "KT26 调试软件 ";
inline constexpr char kTitleLabel[] = "KT26调试软件";

// Button captions used by many frames.
inline constexpr char kRead[] = "读取";
inline constexpr char kSet[] = "设置";
inline constexpr char kOpen[] = "打开";
inline constexpr char kClose[] = "关闭";

// Frame captions.
inline constexpr char kFramePhysical[] = "物理量设置";
inline constexpr char kFrameAd[] = "实时AD值";
inline constexpr char kFrameAd16P1[] = "实时AD值（16Bit)协议1";
inline constexpr char kFrameAd16P2[] = "实时AD值（16Bit)协议2";
inline constexpr char kFrameModuleTemp[] = "模块温度";
inline constexpr char kFrameOffset[] = "偏移值设置(-12.8-12.7)";
inline constexpr char kFrameTemp[] = "实时温度";
inline constexpr char kFrameSendInterval[] = "自动发送时间间隔（0.1S）";
inline constexpr char kFrameSendProtocol[] = "自动发送协议";
inline constexpr char kFrameAutoSend[] = "自动发送功能";
inline constexpr char kFrameSlaveAddr[] = "通迅地址";
inline constexpr char kFrameId[] = "ID";
inline constexpr char kFrameSensor[] = "传感器类型设置";
inline constexpr char kFrameParity[] = "校验";
inline constexpr char kFrameStop[] = "停止位";
inline constexpr char kFrameBaud[] = "波特率";
inline constexpr char kFramePort[] = "通迅口";
inline constexpr char kFrameStation[] = "站地址设置";

// Other captions and initial texts.
inline constexpr char kUpperRead[] = "上限读取";
inline constexpr char kUpperSet[] = "上限设置";
inline constexpr char kLowerRead[] = "下限读取";
inline constexpr char kLowerSet[] = "下限设置";
inline constexpr char kCh1Read[] = "CH1读取";
inline constexpr char kBits32[] = "32位";
inline constexpr char kRestart[] = "重启模块";
inline constexpr char kResetComm[] = "复位通信参数";
inline constexpr char kClear[] = "CLR";
inline constexpr char kAutoFind[] = "自动查找";
inline constexpr char kPleaseChoose[] = "请选择";
inline constexpr char kMonitorStart[] = "本软件不支持43000波特率";

// Tooltips.
inline constexpr char kTipRealTemp[] = "实时温度";
inline constexpr char kTipAd16[] = "读取前先选择通道和读取输取输入类型，否则显示的值将会不对";
inline constexpr char kTipReset[] =
    "在模块上电2秒内发送指令可进行波特率，校验，停止位，站地址复位成9600，8 N 1 1";
inline constexpr char kTipNo43000[] = "不支持43000";
inline constexpr char kTipSlaveAddr[] = "需要配置的设备的站地址,0为广播地址";
inline constexpr char kTipRandomId[] = "硬件随机编号";
inline constexpr char kTipSensorFrame[] = "(-12.8-12.7)";
inline constexpr char kTipSensor[] = "RTD型可选PT100/PT1000,TC型可选8种类型";
inline constexpr char kTipParity[] = "可设置为物理量或AD值显示";
inline constexpr char kTipStop[] = "PC端不支持1.5，可使用2.0停止位测试";
inline constexpr char kTipStopBit[] = "不支持1.5位";
inline constexpr char kTipAutoFind[] = "请先关闭串口";

// List entries.
// The rate lists bt and Combt come from the link's kWindowRates, sensor_type from the
// protocol's kSensorTypes.
inline constexpr std::array<const char*, 3> kModuleParity{"NONE", "ODD", "EVEN"};
inline constexpr std::array<const char*, 3> kModuleStop{"1.0", "1.5", "2.0"};
inline constexpr std::array<const char*, 2> kProtocols{"协议1", "协议2"};
inline constexpr std::array<const char*, 2> kPcStop{"1", "2"};
inline constexpr std::array<const char*, 3> kPcParity{"None", "Odd", "Even"};
inline constexpr char kPortPrefix[] = "COM";

// Message boxes.
inline constexpr char kNoPortFound[] = "未发现串口!";
inline constexpr char kWarning[] = "警告";
inline constexpr char kPortNotOpen[] = "串口未打开!";

// Monitor lines.
inline constexpr char kSent[] = "发送: ";
inline constexpr char kReceived[] = "接收: ";
inline constexpr char kSendFailed[] = "发送失败: 串口没有写出整帧 ";
inline constexpr char kScanStart[] = "开始检测: COM-";
inline constexpr char kScanEnd[] = "完成检测: COM-";
inline constexpr char kScanRate[] = ", 波特率 = ";
inline constexpr char kScanOk[] = "通讯正常";
inline constexpr char kScanTimeout[] = "通讯超时";
inline constexpr char kScanReply[] = "收到: ";
inline constexpr char kScanIndent[] = "    ";
inline constexpr char kScanDone[] = "检测完成!";
// The outcome of a request beside the traffic lines: %1 the milliseconds waited, %2 the
// port's rate, %3 its parity, %4 the station address asked.
inline constexpr char kNoReply[] =
    "无应答 (已等待 %1 ms): 请检查波特率 (%2)、校验 (%3) 和站地址 (%4) 是否与模块一致";
inline constexpr char kBadCrc[] = "校验错误: ";
// 显示时间: the time before each monitor entry.
inline constexpr char kTimeStampFormat[] = "HH:mm:ss.zzz ";

// The session log's outcome words, and why it stopped; %1 the folder or file, %2 the
// system's words.
inline constexpr char kLogSent[] = "发送";
inline constexpr char kLogSendFailed[] = "发送失败";
inline constexpr char kLogReceived[] = "接收";
inline constexpr char kLogRefused[] = "异常";
inline constexpr char kLogBadCrc[] = "校验错误";
inline constexpr char kLogNoReply[] = "无应答";
inline constexpr char kLogNoFolder[] = "会话日志: 不能建立文件夹 %1";
inline constexpr char kLogNotWritten[] = "会话日志: 不能写入 %1 (%2), 日志已停止";

// Why a port did not open or went away; %1 is the port's name ("COM3"), %2 the device path,
// %3 the device's group, %4 the rate, %5 the system's own words, %6 the device the number
// stands for now.
inline constexpr char kOpenFailed[] = "串口 %1 没有打开: ";
inline constexpr char kPortMoved[] = "%1 列出时是 %2, 现在是 %6; 请重新打开程序或刷新串口列表";
inline constexpr char kNothingNow[] = "无设备";
inline constexpr char kSameNameOtherDevice[] = "%2 (已是另一个设备)";
inline constexpr char kWhyNotSerial[] = "%2 不是串口设备，请检查端口文件夹里 %1 的链接";
// At Load, for each device that is there but may not be opened.
inline constexpr char kPortRefused[] = "串口 %1 (%2) 不能打开: ";
inline constexpr char kPortLost[] = "串口 %1 已断开 (设备被拔出或程序已结束)，串口已关闭";
inline constexpr char kWhyNoPermission[] = "没有访问 %2 的权限。该设备属于 %3 组，请执行 "
                                           "sudo usermod -aG %3 $USER 然后重新登录";
inline constexpr char kWhyNoPermissionNoGroup[] =
    "没有访问 %2 的权限。请用 ls -l %2 查看设备所属的组，执行 sudo usermod -aG <组名> $USER "
    "然后重新登录";
inline constexpr char kWhyInUse[] = "%2 正被其他程序使用，请先关闭那个程序";
inline constexpr char kWhyNoDevice[] = "没有这个设备 %2，请检查连接线或重新插上串口适配器";
inline constexpr char kWhyRate[] = "PC 串口不支持波特率 %4，请选择其他波特率";
inline constexpr char kWhySetting[] = "%2 不支持所选的波特率 %4、停止位或校验，请换一种设置";
inline constexpr char kWhyOther[] = "%5";
inline constexpr char kWhyUnknown[] = "串口库没有说明原因，请检查设备和连接线";
inline constexpr char kDetailSuffix[] = " (%5)";

} // namespace text
} // namespace kt26
