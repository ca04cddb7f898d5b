// SPDX-License-Identifier: MIT
#include "commission/profile.h"

#include "commission/linesettings.h"
#include "toolkit/wholefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <string>

namespace kt26::commission {

namespace {

// Reads, checks, writes and compares the profiles that hold a module's settings. LoadProfile() and
// ParseProfile() pass the bytes down a fixed chain of checks and hand back either a whole Profile
// or the first fault found. Each value is tied to its catalogue entry, and one test,
// whyNotInProfile(), decides which entries take part, whether a file is read, the entries are
// listed or a profile is made from a module's readings. ProfileJson() and SaveProfile() go the
// other way. The functions share no changing state.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

using Kind = ProfileFault::Kind;

ProfileFault fault(Kind kind, const QString& file, const QString& key = {},
                   const catalogue::Entry* entry = nullptr, const QString& value = {}) {
    ProfileFault f;
    f.kind = kind;
    f.file = file;
    f.key = key;
    f.entry = entry;
    f.value = value;
    return f;
}

LoadedProfile refuse(ProfileFault f) {
    return {std::nullopt, std::move(f)};
}

// A number as a person would write it into the profile: 12.5, -0.5, 19200.
std::optional<QString> valueWord(const QJsonValue& v) {
    if (v.isString()) {
        return v.toString();
    }
    if (v.isDouble()) {
        // Twelve significant digits hide the binary remainder, so 0.1 becomes "0.1", and a rate
        // such as 19200 is written without an exponent.
        return QString::number(v.toDouble(), 'g', 12);
    }
    // True, false, null, lists and objects have no word.
    return std::nullopt;
}

// A JSON string token as its text: "off\u0073et" is offset.
QString tokenText(const QByteArray& token) {
    // Wrapped in a list, the token is a whole document, so the JSON reader itself resolves the
    // escapes and two spellings of one key compare equal.
    return QJsonDocument::fromJson('[' + token + ']').array().at(0).toString();
}

// The first key that one object of `json` (valid JSON) holds twice, with the keys of the
// objects around it: "values.offset". JSON readers keep one of the two without a word.
std::optional<QString> keyGivenTwice(const QByteArray& json) {
    struct Level {
        bool object;
        std::optional<QString> path; // none at the top: a key "" has a path of its own
        QSet<QString> keys;
        bool keyNext = true;
    };
    // One level for each object or list still open. In {"values":{"offset":1,"offset":2}} the key
    // values becomes lastKey, the inner brace takes it as its path, and the second offset is
    // already among that level's keys, which gives "values.offset".
    std::vector<Level> levels;
    QString lastKey;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < json.size() && json[end] != '"') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the token.
                end += json[end] == '\\' ? 2 : 1;
            }
            // A string counts as a key only where one is due. In a list, or after a key until the
            // next comma, it is a value and is stepped over, braces and commas inside it included.
            if (!levels.empty() && levels.back().object && levels.back().keyNext) {
                Level& level = levels.back();
                const QString key = tokenText(json.mid(i, end - i + 1));
                const QString path = level.path ? *level.path + '.' + key : key;
                if (level.keys.contains(key)) {
                    return path;
                }
                level.keys.insert(key);
                level.keyNext = false;
                lastKey = path;
            }
            i = end;
        } else if (c == '{' || c == '[') {
            // An object inside a list takes the list's path, since list items have no key to add.
            const std::optional<QString> path = levels.empty()         ? std::nullopt
                                                : levels.back().object ? std::optional(lastKey)
                                                                       : levels.back().path;
            levels.push_back({c == '{', path, {}});
        } else if ((c == '}' || c == ']') && !levels.empty()) {
            levels.pop_back();
        } else if (c == ',' && !levels.empty()) {
            levels.back().keyNext = true;
        }
    }
    return std::nullopt;
}

// Completes the fault `f`, which arrives with file and key filled in, and returns it when the word
// is refused. `out` is written only on success.
std::optional<ProfileFault> checkValue(const catalogue::Entry& e, const QString& word,
                                       ProfileFault f, std::uint16_t& out) {
    f.entry = &e;
    f.value = word;
    const catalogue::Parsed parsed = catalogue::ParseValue(e, word.toStdString());
    if (!parsed.value) {
        // The catalogue's text begins with the value's name, which the fault's key already is.
        const std::string name = std::string(e.name) + ": ";
        std::string_view why = parsed.error;
        if (why.starts_with(name)) {
            why.remove_prefix(name.size());
        }
        f.kind = Kind::BadValue;
        f.detail = qs(why);
        return f;
    }
    if (e.name == "baud_rate") {
        // The PC side could not follow the module there after the restart.
        const auto line = LineOfCodes(*parsed.value, 0, 0);
        if (!line) {
            f.kind = Kind::RateUnusable;
            return f;
        }
    }
    out = *parsed.value;
    return std::nullopt;
}

// The order picks the reason: null is caught before the entry is used, and a command is named as
// one whatever its access is. No reason means that the entry can stand in a profile.
std::optional<Kind> whyNotInProfile(const catalogue::Entry* e) {
    if (e == nullptr) {
        return Kind::NoSuchValue;
    }
    if (e->type == catalogue::Type::Command) {
        return Kind::CommandNotValue;
    }
    if (!e->writable) {
        return Kind::NotSettable;
    }
    if (!e->readable()) {
        return Kind::NotReadBack;
    }
    return std::nullopt;
}

std::optional<ProfileFault> readValues(const QJsonObject& values, const QString& file, Profile& p) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString key = QStringLiteral("values.") + it.key();
        const catalogue::Entry* e = catalogue::Find(it.key().toStdString());
        if (const auto why = whyNotInProfile(e)) {
            return fault(*why, file, key, e);
        }
        const auto word = valueWord(it.value());
        if (!word) {
            return fault(Kind::NotTextOrNumber, file, key, e);
        }
        std::uint16_t v = 0;
        // The fault goes in with Kind::None as a template; its kind is set only if the value is
        // refused.
        if (auto f = checkValue(*e, *word, fault(Kind::None, file, key), v)) {
            return f;
        }
        p.values.push_back({e, v});
    }
    const auto order = [](const ProfileValue& a, const ProfileValue& b) {
        return a.entry < b.entry;
    };
    // QJsonObject hands out its keys sorted by name, so catalogue order has to be restored.
    // Comparing pointers does that as long as the entries lie in one array.
    std::sort(p.values.begin(), p.values.end(), order);
    return std::nullopt;
}

std::optional<ProfileFault> readCommands(const QJsonValue& commands, const QString& file,
                                         bool allowCommands, Profile& p) {
    const QString key = QStringLiteral("commands");
    if (!commands.isArray()) {
        return fault(Kind::CommandsNotList, file, key);
    }
    for (const QJsonValue& c : commands.toArray()) {
        const QString name = c.toString();
        // An item that is not a text has become an empty name and is refused here too. This test
        // precedes allowCommands, so an unknown word is NotACommand whether or not commands are
        // allowed.
        if (name != QLatin1String("reset") && name != QLatin1String("restart")) {
            return fault(Kind::NotACommand, file, key, nullptr, name);
        }
        if (!allowCommands) {
            return fault(Kind::CommandNotAllowed, file, key, nullptr, name);
        }
        (name == QLatin1String("reset") ? p.reset : p.restart) = true;
    }
    return std::nullopt;
}

} // namespace

// Null when the profile does not name the value. The pointer leads into `values` and holds only
// until that vector changes.
const ProfileValue* Profile::find(std::string_view name) const {
    for (const ProfileValue& v : values) {
        if (v.entry->name == name) {
            return &v;
        }
    }
    return nullptr;
}

std::vector<const catalogue::Entry*> ProfileEntries() {
    std::vector<const catalogue::Entry*> out;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        if (!whyNotInProfile(&e)) {
            out.push_back(&e);
        }
    }
    return out;
}

bool IsLineEntry(const catalogue::Entry& e) {
    return e.name == "station_address" || e.name == "baud_rate" || e.name == "parity" ||
           e.name == "stop_bits";
}

std::optional<LineSettings> LineChangeOf(const Profile& profile, const LineSettings& now) {
    // The profile's own values are laid over what a reset would leave. For a module at 19200 8N1,
    // a reset alone gives 9600 8N1; a reset with baud_rate 19200 ends at the present line again,
    // so the result is none.
    LineSettings line = profile.reset ? FactorySettings().line : now;
    if (const ProfileValue* v = profile.find("baud_rate")) {
        // The profile stores the catalogue's code; the rate itself is the name of that choice,
        // such as "19200", read as a number.
        for (const catalogue::Choice& c : v->entry->choices) {
            if (c.code == v->value) {
                line.rate = QString::fromUtf8(c.name.data(), qsizetype(c.name.size())).toInt();
            }
        }
    }
    if (const ProfileValue* v = profile.find("parity")) {
        // Relies on the parity codes and the port's parity numbers being the same, which
        // linesettings.cpp asserts.
        line.parity = static_cast<Parity>(v->value);
    }
    if (const ProfileValue* v = profile.find("stop_bits")) {
        line.stopBits = v->value == 0 ? 1 : 2; // 1.5 is opened as 2
    }
    if (SameLine(line, now)) {
        return std::nullopt;
    }
    return line;
}

QStringList ProfileKeys() {
    return {"comments", "commands", "format", "format_version", "tool_version", "values", "job"};
}

LoadedProfile ParseProfile(const QByteArray& json, const QString& file, bool allowCommands) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        // The line and column of the reader's byte offset.
        const QByteArray before = json.left(error.offset);
        ProfileFault f = fault(Kind::NotJson, file);
        f.line = before.count('\n') + 1;
        // With a newline at byte 1 and an offset of 4, the line is 2 and the column 4 - 2 + 1 = 3.
        // Without a newline before it, lastIndexOf() gives -1 and the column is the offset plus 1.
        // Columns count bytes.
        f.column = error.offset - (before.lastIndexOf('\n') + 1) + 1;
        f.detail = error.errorString();
        return refuse(f);
    }
    if (!doc.isObject()) {
        return refuse(fault(Kind::NotAnObject, file));
    }
    // Needs the raw bytes, because the parsed object no longer shows a double key, and must come
    // after the syntax check, because the scan expects valid JSON.
    if (const auto key = keyGivenTwice(json)) {
        return refuse(fault(Kind::GivenTwice, file, *key));
    }
    const QJsonObject o = doc.object();
    static const QStringList kKeys = ProfileKeys();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!kKeys.contains(it.key())) {
            return refuse(fault(Kind::UnknownKey, file, it.key()));
        }
    }
    // A format that is missing or not a text reads as an empty text and is refused here as well.
    if (o.value("format").toString() != QLatin1String(kProfileFormat)) {
        return refuse(fault(Kind::WrongFormat, file, QStringLiteral("format")));
    }
    const QJsonValue version = o.value("format_version");
    if (!version.isDouble()) {
        return refuse(fault(Kind::NoVersion, file, QStringLiteral("format_version")));
    }
    // Compared as a double, so 1.0 passes while 1.5 is refused rather than cut down to 1.
    if (version.toDouble() != kProfileFormatVersion) {
        return refuse(fault(Kind::WrongVersion, file, QStringLiteral("format_version"), nullptr,
                            QStringLiteral("%1").arg(version.toDouble())));
    }
    Profile p;
    p.toolVersion = o.value("tool_version").toString();
    const QJsonValue comments = o.value("comments");
    // A single text is taken as a list of one, and ProfileJson() writes it back as a list. An
    // explicit null is not undefined, so it is refused below.
    if (comments.isString()) {
        p.comments << comments.toString();
    } else if (comments.isArray()) {
        for (const QJsonValue& c : comments.toArray()) {
            p.comments << c.toString();
        }
    } else if (!comments.isUndefined()) {
        return refuse(fault(Kind::CommentsNotTexts, file, QStringLiteral("comments")));
    }
    if (o.contains("job")) {
        if (!o.value("job").isObject()) {
            return refuse(fault(Kind::JobNotObject, file, QStringLiteral("job")));
        }
        const QJsonObject job = o.value("job").toObject();
        for (auto it = job.begin(); it != job.end(); ++it) {
            const QString key = QStringLiteral("job.") + it.key();
            // Points at the member of p.job that the key fills; null marks a key that is none of
            // the three.
            QString* field = it.key() == QLatin1String("customer") ? &p.job.customer
                             : it.key() == QLatin1String("site")   ? &p.job.site
                             : it.key() == QLatin1String("tag")    ? &p.job.tag
                                                                   : nullptr;
            if (!field) {
                return refuse(fault(Kind::UnknownJobKey, file, key));
            }
            if (!it.value().isString()) {
                return refuse(fault(Kind::JobNotText, file, key));
            }
            *field = it.value().toString();
        }
    }
    if (!o.value("values").isObject()) {
        return refuse(fault(Kind::NoValues, file, QStringLiteral("values")));
    }
    // `p` may be partly filled when a fault comes back. It is dropped with the return, so a caller
    // gets no part of a profile.
    if (auto f = readValues(o.value("values").toObject(), file, p)) {
        return {std::nullopt, *f};
    }
    if (o.contains("commands")) {
        if (auto f = readCommands(o.value("commands"), file, allowCommands, p)) {
            return {std::nullopt, *f};
        }
    }
    return {std::move(p), {}};
}

LoadedProfile LoadProfile(const QString& path, bool allowCommands) {
    const toolkit::WholeFile f = toolkit::ReadWholeFile(path, kMaxProfileBytes);
    if (f.error) {
        ProfileFault why = fault(Kind::NotReadable, path);
        why.detail = *f.error;
        why.tooLarge = f.tooLarge;
        return refuse(why);
    }
    // The path serves as the file name in any fault that parsing finds.
    return ParseProfile(f.bytes, path, allowCommands);
}

QString ShownValue(const catalogue::Entry& entry, std::uint16_t value) {
    return QString::fromStdString(catalogue::ValueText(entry, value));
}

// QJsonObject keeps its keys sorted, so the order of the inserts does not show in the file. Values
// go out as the catalogue's text, not as codes. Empty comments, an empty job and an empty command
// list are left out, but a job with one field set is written with all three.
QByteArray ProfileJson(const Profile& p) {
    QJsonObject values;
    for (const ProfileValue& v : p.values) {
        values.insert(qs(v.entry->name), ShownValue(*v.entry, v.value));
    }
    QJsonObject o;
    o.insert("format", QLatin1String(kProfileFormat));
    o.insert("format_version", kProfileFormatVersion);
    o.insert("tool_version", p.toolVersion);
    if (!p.comments.isEmpty()) {
        o.insert("comments", QJsonArray::fromStringList(p.comments));
    }
    o.insert("values", values);
    if (!p.job.isEmpty()) {
        o.insert(
            "job",
            QJsonObject{{"customer", p.job.customer}, {"site", p.job.site}, {"tag", p.job.tag}});
    }
    QJsonArray commands;
    if (p.reset) {
        commands.append(QStringLiteral("reset"));
    }
    if (p.restart) {
        commands.append(QStringLiteral("restart"));
    }
    // A file that carries commands loads again only where allowCommands is set.
    if (!commands.isEmpty()) {
        o.insert("commands", commands);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<FileFault> SaveProfile(const QString& path, const Profile& profile) {
    // Asked before the write, because the rename that ends it would put a plain file in the place
    // of whatever stands at the path.
    if (auto why = toolkit::NotARegularFile(path)) {
        return FileFault{FileFault::File::Profile, FileFault::Kind::NotRegular, path, *why};
    }
    if (auto why = toolkit::WriteWholeFile(path, ProfileJson(profile))) {
        return FileFault{FileFault::File::Profile, FileFault::Kind::NotWritable, path, *why};
    }
    return std::nullopt;
}

ProfileOfModule ProfileOfReadings(const std::vector<client::ValueResult>& readings,
                                  const QString& toolVersion) {
    Profile p;
    p.toolVersion = toolVersion;
    for (const client::ValueResult& r : readings) {
        // Tested before ok(), so a failed reading of an entry that no profile can hold does not
        // spoil the result.
        if (whyNotInProfile(r.entry)) {
            continue;
        }
        if (!r.ok()) {
            // One missing value gives up the whole profile, and the entry tells the caller which
            // it was.
            return {std::nullopt, r.entry};
        }
        // Nothing is sorted here: the values are in catalogue order only if the readings are.
        p.values.push_back({r.entry, static_cast<std::uint16_t>(r.reading->raw)});
    }
    return {std::move(p), {}};
}

std::vector<Difference> Compare(const Profile& profile,
                                const std::vector<client::ValueResult>& readings) {
    std::vector<Difference> out;
    for (const ProfileValue& v : profile.values) {
        // Starts as unread, which differs() counts as a difference. It stays so when the reading
        // failed or there is none for this entry.
        Difference d{v.entry, v.value, std::nullopt};
        for (const client::ValueResult& r : readings) {
            // Entries are matched by address, so both sides must point into the same catalogue. If
            // several good readings share an entry, the last one counts.
            if (r.entry == v.entry && r.ok()) {
                d.module = static_cast<std::uint16_t>(r.reading->raw);
            }
        }
        out.push_back(d);
    }
    return out;
}

} // namespace kt26::commission
