// SPDX-License-Identifier: MIT
#pragma once
// A profile: the settings one module is to have, by their catalogue names, as a JSON file
// that people read and git diffs:
//
//   {
//       "comments": ["line 3, tank farm"],
//       "format": "kt26tool profile",
//       "format_version": 1,
//       "tool_version": "1.0.0",
//       "values": {"baud_rate": "19200", "offset": "-0.5", "sensor_type": "+4~+20MA"}
//   }
//
// and optionally "job": {"customer": "...", "site": "...", "tag": "..."}; and, only where the
// user allows it, "commands": ["reset"] or ["restart"]. The keys of
// those commands never appear in a profile: they come from the settings.

#include "client/moduleclient.h"
#include "commission/linesettings.h"
#include "protocol/catalogue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kt26::commission {

inline constexpr int kProfileFormatVersion = 1;
inline constexpr char kProfileFormat[] = "kt26tool profile";
// A profile is a few hundred bytes; a larger file is refused unread.
inline constexpr qint64 kMaxProfileBytes = 1024 * 1024;

struct ProfileValue {
    const catalogue::Entry* entry;
    std::uint16_t value;
};

// Whom and where a module is commissioned for: the profile's optional "job" block
// {"customer": "...", "site": "...", "tag": "..."}, or the command line's.
struct Job {
    QString customer;
    QString site;
    QString tag;
    bool isEmpty() const { return customer.isEmpty() && site.isEmpty() && tag.isEmpty(); }
};

struct Profile {
    QString toolVersion;
    QStringList comments;
    Job job;
    std::vector<ProfileValue> values; // in catalogue order
    bool reset = false;               // reset the line settings first (power-up window)
    bool restart = false;             // restart at the end even when no line setting changed

    const ProfileValue* find(std::string_view name) const;
};

// The values a profile can hold: those that can be both set and read back.
std::vector<const catalogue::Entry*> ProfileEntries();
// Station address, rate, parity and stop bits: used only after a restart.
bool IsLineEntry(const catalogue::Entry& entry);
// The line settings that the profile gives a module answering at `now`, where they are not
// `now`: its rate, parity or stop bits, or the reset's 9600 8N1. None when it keeps the line.
std::optional<LineSettings> LineChangeOf(const Profile& profile, const LineSettings& now);

struct ProfileFault {
    QString file;
    QString key; // "values.offset", "format_version"; empty for the file as a whole
    QString why;
    // "site.json: values.offset: 13 is out of range (-12.8 to 12.7)"
    QString text() const;
};

struct LoadedProfile {
    std::optional<Profile> profile;
    ProfileFault fault; // when there is no profile
};

// Refused whole at the first fault. `allowCommands` lets the profile name restart or reset.
LoadedProfile ParseProfile(const QByteArray& json, const QString& file, bool allowCommands);
LoadedProfile LoadProfile(const QString& path, bool allowCommands);

QByteArray ProfileJson(const Profile& profile);
// Written whole to a temporary file, synced and renamed; the reason when it cannot be, the
// old file then unchanged.
[[nodiscard]] std::optional<QString> SaveProfile(const QString& path, const Profile& profile);

// A profile of the values read; a failed read is an error naming the value.
struct ProfileOfModule {
    std::optional<Profile> profile;
    QString error;
};
ProfileOfModule ProfileOfReadings(const std::vector<client::ValueResult>& readings,
                                  const QString& toolVersion);

struct Difference {
    const catalogue::Entry* entry;
    std::uint16_t wanted;
    std::optional<std::uint16_t> module; // none when it could not be read
    bool differs() const { return !module || *module != wanted; }
};
// Value by value, in the profile's order.
std::vector<Difference> Compare(const Profile& profile,
                                const std::vector<client::ValueResult>& readings);
// The text of a stored value as the catalogue shows it: "PT100", "-0.5".
QString ShownValue(const catalogue::Entry& entry, std::uint16_t value);

} // namespace kt26::commission
