// SPDX-License-Identifier: MIT
#pragma once
// What the monitor says beside the traffic lines: a request that got no reply, bytes that
// failed their CRC, and the time before an entry.

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kt26 {

// How long a request waits for an announced reply before the monitor says 无应答: the
// request and the longest reply of the window's reads (9 bytes) on the wire at 11 bits a
// character, the link's announcement 150 ms after the last byte, the reply timer's 300 ms,
// and a margin of 500 ms. At 9600 bit/s 10 + 11 + 150 + 300 + 500 = 971 ms; at 300 bit/s,
// where 8 bytes take 293.3 ms, 294 + 330 + 950 = 1574 ms.
int NoReplyWaitMs(int rate, std::size_t requestBytes);

// "无应答 (已等待 971 ms): 请检查波特率 (9600)、校验 (None) 和站地址 (1) 是否与模块一致".
QString NoReplyText(int waitedMs, int rate, const QString& parity, int station);
// "校验错误: 01 03 02 00 FD 79 3A".
QString BadCrcText(const std::vector<std::uint8_t>& bytes);
// "11:05:23.456 ".
QString TimeStamp(const QDateTime& when);

} // namespace kt26
