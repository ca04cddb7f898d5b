// SPDX-License-Identifier: MIT
#include "cli/commissionwords.h"

#include "commission/linesettings.h"

#include <QStringList>

namespace kt26::cli {

namespace {

// Turns the commissioning code's fault and find records into English for the command line. Each
// public function picks its wording by what the record holds, mostly by its kind, and fills in the
// port, path or detail the record carries. Nothing is printed and no state is kept, so a caller
// adds its own prefix and chooses the stream. FindFaultText builds on LostText for a port lost
// part way, and ProfileFaultText puts the file and the key before the reason that profileWhy
// gives.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// What a profile's refusal says after the file and key.
QString profileWhy(const commission::ProfileFault& f) {
    using K = commission::ProfileFault::Kind;
    // The list is put together only when a case calls this, so the other refusals do not walk the
    // profile entries. It follows the refusals of a name, where the reader needs to see which
    // names would do.
    const auto holds = [] {
        QStringList names;
        for (const catalogue::Entry* e : commission::ProfileEntries()) {
            names << qs(e->name);
        }
        return QStringLiteral("; a profile holds ") + names.join(QStringLiteral(", "));
    };
    // There is no default, so a compiler that warns of unhandled enumerators points here when a
    // Kind is added. Without a case of its own, a new kind would end in the empty text after the
    // switch.
    switch (f.kind) {
    case K::None:
        // No reason is given for None, yet ProfileFaultText still puts the file and a colon before
        // the empty text.
        break;
    case K::NotReadable:
        // With tooLarge set, the detail has to end on the size limit, since the tail is put
        // straight after it.
        return QStringLiteral("cannot be read: %1%2")
            .arg(f.detail, f.tooLarge ? QStringLiteral(", the most a profile may be") : QString());
    case K::NotJson:
        // Chained arg() calls each fill the lowest marker still present, so the free text goes in
        // last: a "%2" inside it can then no longer be taken for a marker.
        return QStringLiteral("not valid JSON at line %1, column %2: %3")
            .arg(f.line)
            .arg(f.column)
            .arg(f.detail);
    case K::NotAnObject:
        return QStringLiteral("not a profile: a JSON object is expected");
    case K::GivenTwice:
        return QStringLiteral("given twice; a profile names each key once");
    case K::UnknownKey:
        return QStringLiteral("unknown key; a profile has %1")
            .arg(commission::ProfileKeys().join(QStringLiteral(", ")));
    case K::WrongFormat:
        return QStringLiteral("must be \"%1\"").arg(QLatin1String(commission::kProfileFormat));
    case K::NoVersion:
        return QStringLiteral("missing or not a number; this tool reads version %1")
            .arg(commission::kProfileFormatVersion);
    case K::WrongVersion:
        return QStringLiteral("%1 is not a version this tool reads; it reads %2")
            .arg(f.value)
            .arg(commission::kProfileFormatVersion);
    case K::CommentsNotTexts:
        return QStringLiteral("must be a text or a list of texts");
    case K::JobNotObject:
        return QStringLiteral(
            "must be an object: {\"customer\": \"...\", \"site\": \"...\", \"tag\": \"...\"}");
    case K::UnknownJobKey:
        return QStringLiteral("unknown key; a job has customer, site, tag");
    case K::JobNotText:
        return QStringLiteral("must be a text");
    case K::NoValues:
        return QStringLiteral("missing: an object of named values is expected");
    case K::NoSuchValue:
        return QStringLiteral("no such value") + holds();
    case K::CommandNotValue:
        return QStringLiteral("a command, not a value: name it in \"commands\"") + holds();
    case K::NotSettable:
        return QStringLiteral("cannot be set: a profile holds settings") + holds();
    case K::NotReadBack:
        return QStringLiteral("cannot be read back, so an apply could not prove it") + holds();
    case K::NotTextOrNumber:
        return QStringLiteral("must be a text or a number");
    case K::BadValue:
        // The detail is the whole reason here, such as "13" being out of range with the range in
        // brackets.
        return f.detail;
    case K::RateUnusable:
        return QStringLiteral("%1 bit/s cannot be used by the PC side, so the module could not "
                              "be reached after its restart")
            .arg(f.value);
    case K::CommandsNotList:
        return QStringLiteral("must be a list: [\"reset\"], [\"restart\"]");
    case K::NotACommand:
        return QStringLiteral("\"%1\" is not a command; allowed reset, restart").arg(f.value);
    case K::CommandNotAllowed:
        return QStringLiteral("the profile asks for %1; give --allow-commands to let it")
            .arg(f.value);
    }
    return {};
}

} // namespace

QString LostText(const commission::PortLoss& loss, const QString& when) {
    using K = commission::PortLoss::Kind;
    // The blank belongs to the optional part, so that without a time the text reads "was lost
    // (...)" with a single space.
    const QString at = when.isEmpty() ? QString() : QLatin1Char(' ') + when;
    switch (loss.kind) {
    case K::None:
        return {};
    case K::Device:
        // Only a lost device has a fallback for an empty detail; the connection kinds print the
        // detail as it comes.
        return QStringLiteral("the port %1 was lost%2 (%3)")
            .arg(loss.where, at,
                 loss.detail.isEmpty() ? QStringLiteral("the device is gone") : loss.detail);
    case K::Unreachable:
        return QStringLiteral("the connection to %1 could not be made%2 (%3)")
            .arg(loss.where, at, loss.detail);
    case K::Connection:
        // Leaves the switch for the general sentence below it, which a kind without a case would
        // get too.
        break;
    }
    return QStringLiteral("the connection to %1 was lost%2 (%3)").arg(loss.where, at, loss.detail);
}

QString HitText(const commission::FindHit& hit) {
    QString text = QStringLiteral("%1: %2").arg(hit.port, commission::SettingsText(hit.settings));
    // An absent hardware ID is said to be unread instead of being left out, so a hit with an
    // unread ID still shows as a module found.
    text += hit.hardwareId
                ? QStringLiteral(", hardware ID ") + commission::HardwareIdText(*hit.hardwareId)
                : QStringLiteral(", hardware ID unread");
    // The stored settings are named only when they were read and differ from those the module
    // answered at. An answer at 9600 8N1 with 19200 8N1 in the registers gets the addition; equal
    // settings get none.
    if (hit.stored && !commission::SameSettings(*hit.stored, hit.settings)) {
        text +=
            QStringLiteral(" (its registers hold %1)").arg(commission::SettingsText(*hit.stored));
    }
    return text;
}

QString FindFaultText(const commission::FindPortFault& f) {
    using K = commission::FindPortFault::Kind;
    switch (f.kind) {
    case K::None:
        break;
    case K::NotOpened:
        return QStringLiteral("%1: %2").arg(
            f.port, f.error.detail.isEmpty() ? QStringLiteral("cannot be opened") : f.error.detail);
    case K::LostPartWay:
        // With made 3 and tries 60 this gives "the port COM3 (...) was lost after 3 of 60 tries
        // (...); the other tries were not made".
        return LostText(f.loss, QStringLiteral("after %1 of %2 tries").arg(f.made).arg(f.tries)) +
               QStringLiteral("; the other tries were not made");
    case K::LostInDetails:
        return LostText(f.loss, QStringLiteral("while reading the module's details"));
    }
    return {};
}

QString ProfileFaultText(const commission::ProfileFault& f) {
    QString out = f.file;
    // A fault of the file as a whole has no key, and the reason then follows the path directly.
    // With a key it reads "site.json: values.offset: " and the reason.
    if (!f.key.isEmpty()) {
        out += QStringLiteral(": ") + f.key;
    }
    return out + QStringLiteral(": ") + profileWhy(f);
}

QString FileFaultText(const commission::FileFault& f) {
    using F = commission::FileFault::File;
    using K = commission::FileFault::Kind;
    // A profile is named by its path alone, as the command line gave it.
    const QString file = f.file == F::Record        ? QStringLiteral("record %1").arg(f.path)
                         : f.file == F::Certificate ? QStringLiteral("certificate %1").arg(f.path)
                                                    : f.path;
    switch (f.kind) {
    case K::FolderNotMade:
        return QStringLiteral("%1: its folder cannot be made").arg(file);
    case K::NotRegular:
        // The wording differs because a record is also read, as the cases for unreadable files and
        // other columns show, while the other files are only reported as not writable.
        return f.file == F::Record ? QStringLiteral("%1 cannot be used: %2").arg(file, f.detail)
                                   : QStringLiteral("%1 cannot be written: %2").arg(file, f.detail);
    case K::ReadOnly:
        return QStringLiteral("%1 cannot be written: it is read-only").arg(file);
    case K::NotReadable:
        // The advice names --record whatever f.file says, so this kind and the next one suit
        // records only.
        return QStringLiteral("%1 cannot be read: %2; give another file with --record")
            .arg(file, f.detail);
    case K::OtherColumns:
        return QStringLiteral("%1 has other columns than this tool writes; give another file "
                              "with --record")
            .arg(file);
    case K::NotWritable:
        return QStringLiteral("%1 cannot be written: %2").arg(file, f.detail);
    case K::Locked:
        return QStringLiteral("%1 cannot be written: %2; nothing was added").arg(file, f.detail);
    case K::NoWriter:
        return QStringLiteral("%1 cannot be written: the PDF writer (libkt26certificate) cannot "
                              "be loaded: %2")
            .arg(file, f.detail);
    }
    return {};
}

} // namespace kt26::cli
