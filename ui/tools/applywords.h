// SPDX-License-Identifier: MIT
#pragma once
// A profile apply in the window's language: its progress, its outcome and what kept it from
// being verified, with the values by the names the window gives them.

#include "commission/applier.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace kt26::tools {

class ApplyWords {
    Q_DECLARE_TR_FUNCTIONS(kt26::tools::ApplyWords)

public:
    // "写入 偏移值 = -0.5".
    static QString step(const commission::ApplyStep& step);
    // "已应用并验证: ...", "未应用: ...", "已中断: ...".
    static QString message(const commission::ApplyReport& report);
    // One line a fault: "偏移值: 读回 1.0，档案为 0.5".
    static QStringList faults(const commission::ApplyReport& report);
    // "9600 8N1，站地址 1".
    static QString settings(const commission::ModuleSettings& settings);
};

} // namespace kt26::tools
