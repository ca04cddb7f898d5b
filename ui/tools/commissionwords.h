// SPDX-License-Identifier: MIT
#pragma once
// The commissioning work's faults in the window's language: a port lost, a port that could
// not be searched, a profile refused, a file not written. The system's own words stay as it
// gives them, inside the sentence.

#include "commission/connection.h"
#include "commission/filefault.h"
#include "commission/finder.h"
#include "commission/profile.h"

#include <QCoreApplication>
#include <QString>

namespace kt26::tools {

class CommissionWords {
    Q_DECLARE_TR_FUNCTIONS(kt26::tools::CommissionWords)

public:
    // "写入时端口 COM3 (/dev/ttyUSB0) 已断开 (设备已不存在)"; `when` is a phrase such as
    // "写入时", or empty.
    static QString lost(const commission::PortLoss& loss, const QString& when = {});
    // "COM9: 无法打开 (no such device)".
    static QString findFault(const commission::FindPortFault& fault);
    // "site.json: values.offset: “13”不是偏移值可取的值，可取范围: -12.8 至 12.7".
    static QString profileFault(const commission::ProfileFault& fault);
    // "调试记录 /home/li/records.csv 无法写入: No space left on device".
    static QString fileFault(const commission::FileFault& fault);
};

} // namespace kt26::tools
