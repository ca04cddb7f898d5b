// SPDX-License-Identifier: MIT
#include "ui/main/language.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace kt26 {

namespace {

// Built from ui/main/i18n/kt26tool_en.ts and embedded by CMake.
constexpr char kEnglishFile[] = ":/i18n/kt26tool_en.qm";

// The QPointer turns null by itself when the translator is deleted, here or together with the
// application object, so a null test tells whether English is installed.
QPointer<QTranslator>& installed() {
    static QPointer<QTranslator> translator;
    return translator;
}

// Follows the translator: InstallLanguage sets it only on the paths that return true.
Language current = Language::Chinese;

} // namespace

Language StoredLanguage(const SettingsStore& store) {
    const std::optional<QString> value = store.get(kViewSection, kLanguageKey);
    // The comparison is exact after trimming: " en " gives English, "EN" gives Chinese.
    return value && value->trimmed() == LanguageCode(Language::English) ? Language::English
                                                                        : Language::Chinese;
}

QString LanguageCode(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

bool InstallLanguage(Language language) {
    QPointer<QTranslator>& translator = installed();
    if (language == Language::Chinese) {
        // Removing it sends every window its LanguageChange as installing does.
        delete translator.data();
        current = Language::Chinese;
        return true;
    }
    // One translator is enough; a second load would send every window another LanguageChange.
    if (translator) {
        current = language;
        return true;
    }
    // The application object is the parent and owner, so it must exist before this call.
    auto* english = new QTranslator(QCoreApplication::instance());
    if (!english->load(QString::fromLatin1(kEnglishFile)) ||
        !QCoreApplication::installTranslator(english)) {
        delete english;
        return false;
    }
    translator = english;
    current = language;
    return true;
}

bool SwitchLanguage(SettingsStore& store, Language language) {
    // Stored first, so the choice is kept whatever the result; false speaks of the translation,
    // not of the save.
    store.save(kViewSection, kLanguageKey, LanguageCode(language));
    return InstallLanguage(language);
}

void ApplyStoredLanguage(const SettingsStore& store) {
    InstallLanguage(StoredLanguage(store));
}

Language CurrentLanguage() {
    return current;
}

} // namespace kt26
