// SPDX-License-Identifier: MIT
#include "toolkit/settings.h"

#include "toolkit/ownfiles.h"
#include "toolkit/wholefile.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace kt26 {

using toolkit::CloseToOthers;

// Keeps settings in QSettings, or in memory for this run when a settings file is unusable. The
// constructor checks the candidate files before it makes a QSettings, which would read them, and
// sets just one of settings_ and fallback_. get() and save() look at fallback_ first. The first
// unusable file found decides, be it the user's or the system's.
std::optional<QString> UnusableSettingsFile(const QString& appName) {
#ifdef Q_OS_WIN
    Q_UNUSED(appName);
    return std::nullopt; // the registry
#else
    // The user's own file and the system's, for the application and for its organisation.
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        // The name serves as organisation and application alike: "demo" gives demo/demo.conf and
        // demo.conf in each folder.
        for (const QString& file :
             {folder + QLatin1Char('/') + appName + QLatin1Char('/') + appName +
                  QStringLiteral(".conf"),
              folder + QLatin1Char('/') + appName + QStringLiteral(".conf")}) {
            std::optional<QString> why = toolkit::NotARegularFile(file);
            // A missing file has size 0 and passes; so does one of exactly the limit.
            if (!why && QFileInfo(file).size() > kMaxSettingsBytes) {
                why = QStringLiteral("it is larger than %1")
                          .arg(toolkit::SizeText(kMaxSettingsBytes));
            }
            if (why) {
                return QStringLiteral("settings file %1 cannot be read: %2").arg(file, *why);
            }
        }
    }
    return std::nullopt;
#endif
}

QtSettingsStore::QtSettingsStore(const QString& appName) {
    if (const auto why = UnusableSettingsFile(appName)) {
        qWarning("%s; the settings are neither read nor saved in this run", qPrintable(*why));
        fallback_ = std::make_unique<MemorySettingsStore>();
        return;
    }
    settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, appName,
                                            appName);
}

QtSettingsStore::~QtSettingsStore() = default;

std::optional<QString> QtSettingsStore::get(const QString& section, const QString& key) const {
    if (fallback_) {
        return fallback_->get(section, key);
    }
    const QString path = section + QLatin1Char('/') + key;
    // Tells a key that is absent from one stored with an empty value.
    if (!settings_->contains(path)) {
        return std::nullopt;
    }
    return settings_->value(path).toString();
}

void QtSettingsStore::save(const QString& section, const QString& key, const QString& value) {
    if (fallback_) {
        fallback_->save(section, key, value);
        return;
    }
    settings_->setValue(section + QLatin1Char('/') + key, value);
    // setValue() may leave the change in memory; sync() writes it out, so the permissions are
    // narrowed after it, on the file as written.
    settings_->sync();
    CloseToOthers(fileName());
    // The folder as well: whoever may write to it could put another file in place of this one.
    CloseToOthers(QFileInfo(fileName()).absolutePath());
}

QString QtSettingsStore::fileName() const {
    return settings_ ? settings_->fileName() : QString();
}

} // namespace kt26
