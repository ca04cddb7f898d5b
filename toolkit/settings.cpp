// SPDX-License-Identifier: MIT
#include "toolkit/settings.h"

#include "toolkit/ownfiles.h"

#include <QFileInfo>
#include <QSettings>

namespace kt26 {

using toolkit::CloseToOthers;

QtSettingsStore::QtSettingsStore(const QString& appName)
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, appName,
                                            appName)) {}

QtSettingsStore::~QtSettingsStore() = default;

std::optional<QString> QtSettingsStore::get(const QString& section, const QString& key) const {
    const QString path = section + QLatin1Char('/') + key;
    if (!settings_->contains(path)) {
        return std::nullopt;
    }
    return settings_->value(path).toString();
}

void QtSettingsStore::save(const QString& section, const QString& key, const QString& value) {
    settings_->setValue(section + QLatin1Char('/') + key, value);
    settings_->sync();
    CloseToOthers(fileName());
    CloseToOthers(QFileInfo(fileName()).absolutePath());
}

QString QtSettingsStore::fileName() const {
    return settings_->fileName();
}

} // namespace kt26
