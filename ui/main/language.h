// SPDX-License-Identifier: MIT
#pragma once
// The language of every window: Chinese, the texts as written and the default, or English,
// from the translation built into the program. Remembered in section "View", key "Language".

#include "toolkit/settings.h"

#include <QString>

namespace kt26 {

enum class Language { Chinese, English };

inline const QString kViewSection = QStringLiteral("View");
inline const QString kLanguageKey = QStringLiteral("Language");

// The stored value: "en" is English; missing or anything else is Chinese ("zh_CN").
Language StoredLanguage(const SettingsStore& store);
QString LanguageCode(Language language);

// Installs `language` for the whole program (Chinese removes the translation). Windows that are
// open get QEvent::LanguageChange and put up their texts again at once; the main window keeps
// its field values, selections, list indexes and the monitor's lines. False when the
// translation could not be loaded: the texts stay Chinese.
bool InstallLanguage(Language language);

// For the menu's 视图 → 语言 / Language: installs `language` at once and remembers it for the
// next start.
bool SwitchLanguage(SettingsStore& store, Language language);

// At start, before the first window is made: the remembered language.
void ApplyStoredLanguage(const SettingsStore& store);

Language CurrentLanguage();

} // namespace kt26
