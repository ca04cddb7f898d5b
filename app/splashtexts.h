// SPDX-License-Identifier: MIT
#pragma once
// The splash window's own texts, in one place: Chinese as written, marked for translation in
// the context "frmSplash" and shown through SplashText().

#include <QCoreApplication>
#include <QString>

namespace kt26 {

inline constexpr char kSplashCaption[] = "Form1";
inline constexpr char kSplashFrameTitle[] = QT_TRANSLATE_NOOP("frmSplash", "版权信息");
inline constexpr char kProductLine[] =
    QT_TRANSLATE_NOOP("frmSplash", "KT26 温度变送模块调试软件 Quorvane");
inline constexpr char kProductVersion[] = "V1.0";

inline QString SplashText(const char* source) {
    return QCoreApplication::translate("frmSplash", source);
}

} // namespace kt26
