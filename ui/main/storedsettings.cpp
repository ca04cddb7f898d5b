// SPDX-License-Identifier: MIT
#include "ui/main/storedsettings.h"

namespace kt26 {

std::optional<int> StoredIndex(const SettingsStore& store, const QString& section,
                               const QString& key) {
    const std::optional<QString> value = store.get(section, key);
    if (!value) {
        return 0;
    }
    bool ok = false;
    const int index = value->trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(index) : std::nullopt;
}

namespace {

std::uint16_t storedKey(const SettingsStore& store, const QString& key, std::uint16_t fallback) {
    const std::optional<QString> value = store.get(kModuleSection, key);
    if (!value) {
        return fallback;
    }
    const QString t = value->trimmed();
    bool ok = false;
    const bool hex = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const uint v = hex ? t.mid(2).toUInt(&ok, 16) : t.toUInt(&ok, 10);
    return ok && v <= 0xFFFF ? static_cast<std::uint16_t>(v) : fallback;
}

} // namespace

ModuleKeys StoredModuleKeys(const SettingsStore& store) {
    ModuleKeys keys;
    keys.restartKey = storedKey(store, kRestartKeyKey, ModuleKeys::kDefaultRestartKey);
    keys.resetKey = storedKey(store, kResetKeyKey, ModuleKeys::kDefaultResetKey);
    return keys;
}

} // namespace kt26
