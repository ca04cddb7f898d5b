// SPDX-License-Identifier: MIT
#pragma once
// The remembered settings as the window reads and writes them.

#include "protocol/protocol.h"
#include "toolkit/settings.h"

#include <QStringList>
#include <optional>

namespace kt26 {

inline const QString kConfigSection = QStringLiteral("Config");
inline const QString kComPortKey = QStringLiteral("ComPort");
inline const QString kBaudrateKey = QStringLiteral("Baudrate");
inline const QString kModuleSection = QStringLiteral("Module");
inline const QString kRestartKeyKey = QStringLiteral("RestartKey");
inline const QString kResetKeyKey = QStringLiteral("ResetKey");
// The remembered port by its COM number, beside the index in "Config".
inline const QString kPortSection = QStringLiteral("Port");
inline const QString kComNumberKey = QStringLiteral("ComNumber");
// The PC side's parity and stop bits, by name: "None", "Odd", "Even"; "1", "2".
inline const QString kParityKey = QStringLiteral("Parity");
inline const QString kStopBitsKey = QStringLiteral("StopBits");

// 视图 → 回波抑制 and RS-485 方向控制, per port: [Echo] COM3=Off|On|Auto, [RS485] COM3=1|0.
inline const QString kEchoSection = QStringLiteral("Echo");
inline const QString kRs485Section = QStringLiteral("RS485");

// 视图 → 显示通信结果, beside the language in "View": "1" or "0".
inline const QString kShowOutcomesKey = QStringLiteral("ShowOutcomes");

// A stored list index as decimal text: 0 when the key is missing, nullopt when the value is
// not a number.
std::optional<int> StoredIndex(const SettingsStore& store, const QString& section,
                               const QString& key);

// The remembered COM number, 1-100; nullopt when missing or not such a number.
std::optional<int> StoredComNumber(const SettingsStore& store);

// The entry of `entries` that the stored name stands for, case-free and trimmed; nullopt when
// the key is missing or names none of them.
std::optional<int> StoredEntry(const SettingsStore& store, const QString& section,
                               const QString& key, const QStringList& entries);

// The module's keys: decimal 0-65535 or 0x and one to four hex digits; a missing key keeps
// its default. A value that is no key keeps the default too, with the message that the
// command needing it shows instead of sending.
struct StoredKeys {
    ModuleKeys keys;
    std::optional<QString> restartProblem;
    std::optional<QString> resetProblem;
};
StoredKeys StoredModuleKeys(const SettingsStore& store);

} // namespace kt26
