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

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

LoadedProfile refuse(const QString& file, const QString& key, const QString& why) {
    return {std::nullopt, {file, key, why}};
}

// "line 3, column 14" of a byte offset.
QString where(const QByteArray& json, qsizetype offset) {
    const QByteArray before = json.left(offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// A number as a person would write it into the profile: 12.5, -0.5, 19200.
std::optional<QString> valueWord(const QJsonValue& v) {
    if (v.isString()) {
        return v.toString();
    }
    if (v.isDouble()) {
        return QString::number(v.toDouble(), 'g', 12);
    }
    return std::nullopt;
}

// A JSON string token as its text: "off\u0073et" is offset.
QString tokenText(const QByteArray& token) {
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
    std::vector<Level> levels;
    QString lastKey;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < json.size() && json[end] != '"') {
                end += json[end] == '\\' ? 2 : 1;
            }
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

std::optional<QString> checkValue(const catalogue::Entry& e, const QString& word,
                                  std::uint16_t& out) {
    const catalogue::Parsed parsed = catalogue::ParseValue(e, word.toStdString());
    if (!parsed.value) {
        // The catalogue's text begins with the value's name, which the fault's key already is.
        const std::string name = std::string(e.name) + ": ";
        std::string_view why = parsed.error;
        if (why.starts_with(name)) {
            why.remove_prefix(name.size());
        }
        return qs(why);
    }
    if (e.name == "baud_rate") {
        // The PC side could not follow the module there after the restart.
        const auto line = LineOfCodes(*parsed.value, 0, 0);
        if (!line) {
            return QStringLiteral("%1 bit/s cannot be used by the PC side, so the module could "
                                  "not be reached after its restart")
                .arg(word);
        }
    }
    out = *parsed.value;
    return std::nullopt;
}

std::optional<QString> whyNotInProfile(const catalogue::Entry* e) {
    if (e == nullptr) {
        return QStringLiteral("no such value");
    }
    if (e->type == catalogue::Type::Command) {
        return QStringLiteral("a command, not a value: name it in \"commands\"");
    }
    if (!e->writable) {
        return QStringLiteral("cannot be set: a profile holds settings");
    }
    if (!e->readable()) {
        return QStringLiteral("cannot be read back, so an apply could not prove it");
    }
    return std::nullopt;
}

std::optional<ProfileFault> readValues(const QJsonObject& values, const QString& file, Profile& p) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString key = QStringLiteral("values.") + it.key();
        const catalogue::Entry* e = catalogue::Find(it.key().toStdString());
        if (const auto why = whyNotInProfile(e)) {
            QStringList names;
            for (const catalogue::Entry* ok : ProfileEntries()) {
                names << qs(ok->name);
            }
            return ProfileFault{file, key,
                                *why + QStringLiteral("; a profile holds ") +
                                    names.join(QStringLiteral(", "))};
        }
        const auto word = valueWord(it.value());
        if (!word) {
            return ProfileFault{file, key, QStringLiteral("must be a text or a number")};
        }
        std::uint16_t v = 0;
        if (const auto why = checkValue(*e, *word, v)) {
            return ProfileFault{file, key, *why};
        }
        p.values.push_back({e, v});
    }
    const auto order = [](const ProfileValue& a, const ProfileValue& b) {
        return a.entry < b.entry;
    };
    std::sort(p.values.begin(), p.values.end(), order);
    return std::nullopt;
}

std::optional<ProfileFault> readCommands(const QJsonValue& commands, const QString& file,
                                         bool allowCommands, Profile& p) {
    if (!commands.isArray()) {
        return ProfileFault{file, QStringLiteral("commands"),
                            QStringLiteral("must be a list: [\"reset\"], [\"restart\"]")};
    }
    for (const QJsonValue& c : commands.toArray()) {
        const QString name = c.toString();
        if (name != QLatin1String("reset") && name != QLatin1String("restart")) {
            return ProfileFault{
                file, QStringLiteral("commands"),
                QStringLiteral("\"%1\" is not a command; allowed reset, restart").arg(name)};
        }
        if (!allowCommands) {
            return ProfileFault{file, QStringLiteral("commands"),
                                QStringLiteral("the profile asks for %1; give --allow-commands "
                                               "to let it")
                                    .arg(name)};
        }
        (name == QLatin1String("reset") ? p.reset : p.restart) = true;
    }
    return std::nullopt;
}

} // namespace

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
    LineSettings line = profile.reset ? FactorySettings().line : now;
    if (const ProfileValue* v = profile.find("baud_rate")) {
        for (const catalogue::Choice& c : v->entry->choices) {
            if (c.code == v->value) {
                line.rate = QString::fromUtf8(c.name.data(), qsizetype(c.name.size())).toInt();
            }
        }
    }
    if (const ProfileValue* v = profile.find("parity")) {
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

QString ProfileFault::text() const {
    QString out = file;
    if (!key.isEmpty()) {
        out += QStringLiteral(": ") + key;
    }
    return out + QStringLiteral(": ") + why;
}

LoadedProfile ParseProfile(const QByteArray& json, const QString& file, bool allowCommands) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        return refuse(file, {},
                      QStringLiteral("not valid JSON at %1: %2")
                          .arg(where(json, error.offset), error.errorString()));
    }
    if (!doc.isObject()) {
        return refuse(file, {}, QStringLiteral("not a profile: a JSON object is expected"));
    }
    if (const auto key = keyGivenTwice(json)) {
        return refuse(file, *key, QStringLiteral("given twice; a profile names each key once"));
    }
    const QJsonObject o = doc.object();
    static const QStringList kKeys{"comments",     "commands", "format", "format_version",
                                   "tool_version", "values",   "job"};
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!kKeys.contains(it.key())) {
            return refuse(file, it.key(),
                          QStringLiteral("unknown key; a profile has %1").arg(kKeys.join(", ")));
        }
    }
    if (o.value("format").toString() != QLatin1String(kProfileFormat)) {
        return refuse(file, QStringLiteral("format"),
                      QStringLiteral("must be \"%1\"").arg(QLatin1String(kProfileFormat)));
    }
    const QJsonValue version = o.value("format_version");
    if (!version.isDouble()) {
        return refuse(file, QStringLiteral("format_version"),
                      QStringLiteral("missing or not a number; this tool reads version %1")
                          .arg(kProfileFormatVersion));
    }
    if (version.toDouble() != kProfileFormatVersion) {
        return refuse(file, QStringLiteral("format_version"),
                      QStringLiteral("%1 is not a version this tool reads; it reads %2")
                          .arg(version.toDouble())
                          .arg(kProfileFormatVersion));
    }
    Profile p;
    p.toolVersion = o.value("tool_version").toString();
    const QJsonValue comments = o.value("comments");
    if (comments.isString()) {
        p.comments << comments.toString();
    } else if (comments.isArray()) {
        for (const QJsonValue& c : comments.toArray()) {
            p.comments << c.toString();
        }
    } else if (!comments.isUndefined()) {
        return refuse(file, QStringLiteral("comments"),
                      QStringLiteral("must be a text or a list of texts"));
    }
    if (o.contains("job")) {
        if (!o.value("job").isObject()) {
            return refuse(file, QStringLiteral("job"),
                          QStringLiteral("must be an object: {\"customer\": \"...\", "
                                         "\"site\": \"...\", \"tag\": \"...\"}"));
        }
        const QJsonObject job = o.value("job").toObject();
        for (auto it = job.begin(); it != job.end(); ++it) {
            const QString key = QStringLiteral("job.") + it.key();
            QString* field = it.key() == QLatin1String("customer") ? &p.job.customer
                             : it.key() == QLatin1String("site")   ? &p.job.site
                             : it.key() == QLatin1String("tag")    ? &p.job.tag
                                                                   : nullptr;
            if (!field) {
                return refuse(file, key,
                              QStringLiteral("unknown key; a job has customer, site, tag"));
            }
            if (!it.value().isString()) {
                return refuse(file, key, QStringLiteral("must be a text"));
            }
            *field = it.value().toString();
        }
    }
    if (!o.value("values").isObject()) {
        return refuse(file, QStringLiteral("values"),
                      QStringLiteral("missing: an object of named values is expected"));
    }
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
        return refuse(path, {},
                      QStringLiteral("cannot be read: %1%2")
                          .arg(*f.error, f.tooLarge ? QStringLiteral(", the most a profile may be")
                                                    : QString()));
    }
    return ParseProfile(f.bytes, path, allowCommands);
}

QString ShownValue(const catalogue::Entry& entry, std::uint16_t value) {
    return QString::fromStdString(catalogue::ValueText(entry, value));
}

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
    if (!commands.isEmpty()) {
        o.insert("commands", commands);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<QString> SaveProfile(const QString& path, const Profile& profile) {
    if (auto why = toolkit::NotARegularFile(path)) {
        return QStringLiteral("%1 cannot be written: %2").arg(path, *why);
    }
    if (auto why = toolkit::WriteWholeFile(path, ProfileJson(profile))) {
        return QStringLiteral("%1 cannot be written: %2").arg(path, *why);
    }
    return std::nullopt;
}

ProfileOfModule ProfileOfReadings(const std::vector<client::ValueResult>& readings,
                                  const QString& toolVersion) {
    Profile p;
    p.toolVersion = toolVersion;
    for (const client::ValueResult& r : readings) {
        if (whyNotInProfile(r.entry)) {
            continue;
        }
        if (!r.ok()) {
            return {std::nullopt, qs(r.entry->name)};
        }
        p.values.push_back({r.entry, static_cast<std::uint16_t>(r.reading->raw)});
    }
    return {std::move(p), {}};
}

std::vector<Difference> Compare(const Profile& profile,
                                const std::vector<client::ValueResult>& readings) {
    std::vector<Difference> out;
    for (const ProfileValue& v : profile.values) {
        Difference d{v.entry, v.value, std::nullopt};
        for (const client::ValueResult& r : readings) {
            if (r.entry == v.entry && r.ok()) {
                d.module = static_cast<std::uint16_t>(r.reading->raw);
            }
        }
        out.push_back(d);
    }
    return out;
}

} // namespace kt26::commission
