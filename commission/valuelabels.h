// SPDX-License-Identifier: MIT
#pragma once
// The values by the names a technician reads ("偏移值" / "Offset"), in either language: for
// texts written outside the window (certificate, record) and for the window's tables. Plain
// strings, chosen by the language asked for.

#include "protocol/catalogue.h"

#include <QString>

namespace kt26::commission {

enum class Language { Chinese, English };

// The catalogue name for a value without a label.
QString ValueLabel(const catalogue::Entry& entry, Language language);
// As the window's tables name it: the same, but the AD readings by their catalogue keys.
QString WindowValueLabel(const catalogue::Entry& entry, Language language);
// LC_ALL, LC_MESSAGES, LANG: the first that is set decides; Chinese where it starts with zh.
Language LanguageOfLocale();
// "zh" or "en"; none for another word.
std::optional<Language> LanguageOfWord(const QString& word);

} // namespace kt26::commission
