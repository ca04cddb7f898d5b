// SPDX-License-Identifier: MIT
#pragma once
// The per-user settings store: text values by section and key.

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QSettings;

namespace kt26 {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<QString> get(const QString& section, const QString& key) const = 0;
    virtual void save(const QString& section, const QString& key, const QString& value) = 0;
};

// A settings file of `appName` that QSettings would read and must not: not a regular file (a
// FIFO would hold the open), or larger than kMaxSettingsBytes. "settings file ... cannot be
// read: it is a FIFO, not a regular file".
inline constexpr qint64 kMaxSettingsBytes = 1024 * 1024;
std::optional<QString> UnusableSettingsFile(const QString& appName);

// QSettings, native format, user scope, organisation and application both `appName`:
// on Linux $XDG_CONFIG_HOME/<appName>/<appName>.conf. Where that file cannot be used (see
// UnusableSettingsFile), the store says so once and keeps its values in memory for the run.
class QtSettingsStore final : public SettingsStore {
public:
    explicit QtSettingsStore(const QString& appName);
    ~QtSettingsStore() override;
    std::optional<QString> get(const QString& section, const QString& key) const override;
    void save(const QString& section, const QString& key, const QString& value) override;
    QString fileName() const;

private:
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<SettingsStore> fallback_;
};

class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<QString> get(const QString& section, const QString& key) const override {
        const auto it = values.find({section, key});
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void save(const QString& section, const QString& key, const QString& value) override {
        values[{section, key}] = value;
    }
    std::map<std::pair<QString, QString>, QString> values;
};

} // namespace kt26
