// SPDX-License-Identifier: MIT
#include "ui/main/storedsettings.h"

#include "protocol/modulekey.h"

namespace kt26 {

namespace {
// Both bounds are inclusive: "1" and "100" are accepted, "0" and "101" are not.
constexpr int kFirstComNumber = 1;
constexpr int kLastComNumber = 100;
} // namespace

std::optional<int> StoredIndex(const SettingsStore& store, const QString& section,
                               const QString& key) {
    const std::optional<QString> value = store.get(section, key);
    if (!value) {
        return 0;
    }
    bool ok = false;
    // Base 10 is fixed, so " 3 " gives 3 while "0x10" or an empty value fails. The number is not
    // range-checked here: "-1" comes back as -1.
    const int index = value->trimmed().toInt(&ok, 10);
    // A failed conversion also yields 0, so only ok tells it from a stored "0".
    return ok ? std::optional<int>(index) : std::nullopt;
}

std::optional<int> StoredComNumber(const SettingsStore& store) {
    const std::optional<QString> value = store.get(kPortSection, kComNumberKey);
    if (!value) {
        return std::nullopt;
    }
    bool ok = false;
    const int number = value->trimmed().toInt(&ok, 10);
    // A number too large for int clears ok as well, so it ends here like plain text.
    if (!ok || number < kFirstComNumber || number > kLastComNumber) {
        return std::nullopt;
    }
    return number;
}

std::optional<int> StoredEntry(const SettingsStore& store, const QString& section,
                               const QString& key, const QStringList& entries) {
    const std::optional<QString> value = store.get(section, key);
    if (!value) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The whole entry has to match: with None, Odd, Even, " even " gives 2 and "Ev" gives
        // nothing. Of equal entries the first wins.
        if (entries[i].compare(value->trimmed(), Qt::CaseInsensitive) == 0) {
            return int(i);
        }
    }
    return std::nullopt;
}

namespace {

// A missing key is the default; a value that is no key leaves the default in place for the
// decoding and says why, for the command that would send it.
void storedKey(const SettingsStore& store, const QString& key, std::uint16_t& out,
               std::optional<QString>& problem) {
    const std::optional<QString> value = store.get(kModuleSection, key);
    if (!value) {
        return;
    }
    // The output is written only after a successful parse, which keeps the caller's default intact
    // on the other paths.
    if (const auto parsed = ParseModuleKey(value->toStdString())) {
        out = *parsed;
        return;
    }
    problem = QString::fromStdString(
        ModuleKeyProblem(kModuleSection.toStdString(), key.toStdString(), value->toStdString()));
}

} // namespace

StoredKeys StoredModuleKeys(const SettingsStore& store) {
    StoredKeys stored;
    // Each key has its own problem slot, so a bad restart key does not affect the reset key.
    storedKey(store, kRestartKeyKey, stored.keys.restartKey, stored.restartProblem);
    storedKey(store, kResetKeyKey, stored.keys.resetKey, stored.resetProblem);
    return stored;
}

} // namespace kt26
