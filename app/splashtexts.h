// SPDX-License-Identifier: MIT
#pragma once
// The splash window's own texts, in one place.

#include <QString>

namespace kt26 {

inline const QString kSplashCaption = QStringLiteral("Form1");
inline const QString kSplashFrameTitle = QStringLiteral("版权信息");
inline const QString kProductLine = QStringLiteral("KT26 温度变送模块调试软件 Quorvane");
inline const QString kProductVersion = QStringLiteral("V1.0");

} // namespace kt26
