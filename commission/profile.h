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
#include "commission/filefault.h"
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

// Why a profile was refused, as facts; kt26ctl and the window word them.
struct ProfileFault {
    enum class Kind {
        None,
        NotReadable,       // the file: `detail` (the reading's words), `tooLarge`
        NotJson,           // `line`, `column`, `detail` (the JSON reader's words)
        NotAnObject,       // the file holds JSON, but no object
        GivenTwice,        // `key` is held twice by one object
        UnknownKey,        // `key` is none of ProfileKeys()
        WrongFormat,       // "format" is not kProfileFormat
        NoVersion,         // "format_version" is missing or not a number
        WrongVersion,      // "format_version" is `value`, not kProfileFormatVersion
        CommentsNotTexts,  // "comments" is neither a text nor a list
        JobNotObject,      // "job" is not an object
        UnknownJobKey,     // `key` is none of customer, site, tag
        JobNotText,        // `key` is not a text
        NoValues,          // "values" is missing or not an object
        NoSuchValue,       // `key`: the catalogue has no such name
        CommandNotValue,   // `key`: `entry` is a command
        NotSettable,       // `key`: `entry` cannot be written
        NotReadBack,       // `key`: `entry` cannot be read, so not proven
        NotTextOrNumber,   // `key`: neither a text nor a number
        BadValue,          // `key`: `value` is not one `entry` takes; `detail` the catalogue's
        RateUnusable,      // `key`: the PC side cannot open `value` bit/s
        CommandsNotList,   // "commands" is not a list
        NotACommand,       // "commands" names `value`, which is none
        CommandNotAllowed, // "commands" names `value`, and commands were not allowed
    };
    Kind kind = Kind::None;
    QString file;
    QString key; // "values.offset", "format_version"; empty for the file as a whole
    const catalogue::Entry* entry = nullptr;
    QString value;  // the value, command or version the file gives
    QString detail; // the words of the layer below, without the value's name
    qsizetype line = 0;
    qsizetype column = 0;
    bool tooLarge = false;
};

// The keys a profile has, in the order its refusal names them.
QStringList ProfileKeys();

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
[[nodiscard]] std::optional<FileFault> SaveProfile(const QString& path, const Profile& profile);

// A profile of the values read; none when one of them was not read.
struct ProfileOfModule {
    std::optional<Profile> profile;
    const catalogue::Entry* unread = nullptr;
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
