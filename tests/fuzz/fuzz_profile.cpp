// SPDX-License-Identifier: MIT
// The profile reader: any bytes as a profile file, read with commands allowed and without.
//
// Checked: a refusal names the file, a key the file has (or one a profile must have, or none
// for the file as a whole) and why, and its text is "file: key: why", the key said once; a
// profile holds only catalogue values that can be both set and read back, each once, in
// catalogue order, each within its entry's range (a choice's code, never one the PC side
// cannot follow for the rate), one for every key of "values", and each reads back from its
// own text; restart and reset only when commands are allowed, and then the same file without
// that leave is refused at "commands", while a file without commands reads the same either
// way; a loaded profile written again and read again gives the same profile, and the same
// bytes once more.

#include "commission/profile.h"
#include "protocol/catalogue.h"
#include "tests/fuzz/fuzzcheck.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace catalogue = kt26::catalogue;
namespace commission = kt26::commission;

namespace {

const QString kFile = QStringLiteral("fuzz.json");

// Rate codes of 43000 and 56000 bit/s: listed by the module, unusable on the PC side.
constexpr std::uint16_t kRate43000 = 8;
constexpr std::uint16_t kRate56000 = 9;

bool inRange(const catalogue::Entry& e, std::uint16_t v) {
    switch (e.type) {
    case catalogue::Type::Tenths: {
        const std::int32_t s = static_cast<std::int16_t>(v);
        return s >= e.min && s <= e.max;
    }
    case catalogue::Type::Unsigned:
        return v >= e.min && v <= e.max;
    case catalogue::Type::Choice:
        if (e.name == "baud_rate" && (v == kRate43000 || v == kRate56000)) {
            return false;
        }
        return std::any_of(e.choices.begin(), e.choices.end(),
                           [v](const catalogue::Choice& c) { return c.code == v && c.writable; });
    case catalogue::Type::Id:
    case catalogue::Type::Analog:
    case catalogue::Type::Command:
        return false;
    }
    return false;
}

bool sameProfile(const commission::Profile& a, const commission::Profile& b) {
    if (a.toolVersion != b.toolVersion || a.comments != b.comments || a.reset != b.reset ||
        a.restart != b.restart || a.values.size() != b.values.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        if (a.values[i].entry != b.values[i].entry || a.values[i].value != b.values[i].value) {
            return false;
        }
    }
    return true;
}

void checkFault(const commission::ProfileFault& f, const QByteArray& json) {
    FUZZ_CHECK(f.file == kFile);
    FUZZ_CHECK(f.kind != commission::ProfileFault::Kind::None);
    if (f.key.isEmpty()) {
        return;
    }
    static const QStringList kProfileKeys{"comments",       "commands",     "format",
                                          "format_version", "tool_version", "values"};
    if (kProfileKeys.contains(f.key)) {
        return;
    }
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    if (f.kind == commission::ProfileFault::Kind::GivenTwice) {
        // A key held twice at any depth is named by its path from a key of the file.
        const QStringList parts = f.key.split(QLatin1Char('.'));
        bool fromTop = false;
        for (qsizetype n = 1; n <= parts.size() && !fromTop; ++n) {
            fromTop = o.contains(parts.first(n).join(QLatin1Char('.')));
        }
        FUZZ_CHECK(fromTop);
        return;
    }
    // Otherwise a key of the file itself: an unknown one, or one of its values, which the why
    // does not name again.
    FUZZ_CHECK(o.contains(f.key) || (f.key.startsWith(QStringLiteral("values.")) &&
                                     o.value("values").toObject().contains(f.key.mid(7))));
    FUZZ_CHECK(!f.key.startsWith(QStringLiteral("values.")) ||
               !f.detail.startsWith(f.key.mid(7) + QStringLiteral(": ")));
}

void checkProfile(const commission::Profile& p, const QByteArray& json, bool allowCommands) {
    const auto allowed = commission::ProfileEntries();
    const catalogue::Entry* previous = nullptr;
    const QJsonObject values = QJsonDocument::fromJson(json).object().value("values").toObject();
    FUZZ_CHECK(static_cast<std::size_t>(values.size()) == p.values.size());
    for (const commission::ProfileValue& v : p.values) {
        const catalogue::Entry& e = *v.entry;
        FUZZ_CHECK(std::find(allowed.begin(), allowed.end(), &e) != allowed.end());
        FUZZ_CHECK(e.writable && e.readable() && e.type != catalogue::Type::Command);
        FUZZ_CHECK(catalogue::Find(e.name) == &e);
        // Catalogue order, so each once.
        FUZZ_CHECK(previous == nullptr || previous < &e);
        previous = &e;
        FUZZ_CHECK(inRange(e, v.value));
        FUZZ_CHECK(values.contains(
            QString::fromUtf8(e.name.data(), static_cast<qsizetype>(e.name.size()))));
        const catalogue::Parsed back = catalogue::ParseValue(e, catalogue::ValueText(e, v.value));
        FUZZ_CHECK(back.value == v.value);
    }
    FUZZ_CHECK(allowCommands || (!p.reset && !p.restart));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const commission::LoadedProfile strict = commission::ParseProfile(json, kFile, false);
    const commission::LoadedProfile lenient = commission::ParseProfile(json, kFile, true);

    if (!lenient.profile) {
        checkFault(lenient.fault, json);
        // Leave to name commands never makes a file readable that was not otherwise.
        FUZZ_CHECK(!strict.profile);
        checkFault(strict.fault, json);
        return 0;
    }
    const commission::Profile& p = *lenient.profile;
    checkProfile(p, json, true);
    if (p.reset || p.restart) {
        FUZZ_CHECK(!strict.profile && strict.fault.key == QStringLiteral("commands"));
        checkFault(strict.fault, json);
    } else {
        FUZZ_CHECK(strict.profile && sameProfile(*strict.profile, p));
        checkProfile(*strict.profile, json, false);
    }

    // Written again and read again: the same profile, then the same bytes.
    const QByteArray saved = commission::ProfileJson(p);
    const commission::LoadedProfile again = commission::ParseProfile(saved, kFile, true);
    FUZZ_CHECK(again.profile.has_value());
    FUZZ_CHECK(sameProfile(*again.profile, p));
    checkProfile(*again.profile, saved, true);
    FUZZ_CHECK(commission::ProfileJson(*again.profile) == saved);
    return 0;
}
