// SPDX-License-Identifier: MIT
#include "commission/record.h"

#include "toolkit/filelock.h"
#include "toolkit/ownfiles.h"
#include "toolkit/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace kt26::commission {

namespace {

// Turns a commissioning result into one CSV line and back, and adds such lines to the record file.
// The column lists fix the order: RecordCsv() writes fields by position, while RecordLineOf()
// finds them by name in the header, so shorter, older lines still read. RecordFile::append() takes
// the lock, lets existing() vet the file and its header, brings an older header up to date, and
// rewrites the whole file with the new line at its end. RecordEntries() supplies the value columns
// throughout, so the catalogue shapes the header too.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Quotes only where a comma, quote or line break demands it, and doubles inner quotes: 5" pipe
// becomes "5"" pipe". A quoted field may hold a line break, so one record line can span several
// lines of the file.
QString csvField(const QString& field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r'))) {
        return field;
    }
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString joinedHeader(const QStringList& columns) {
    QStringList fields;
    for (const QString& c : columns) {
        fields << csvField(c);
    }
    return fields.join(QLatin1Char(','));
}

QString headerLine() {
    return joinedHeader(RecordColumns());
}

// "19200 8E1" and "12" as LineText and the station column give them.
std::optional<ModuleSettings> settingsOfText(const QString& line, const QString& station) {
    const std::optional<LineSettings> settings = LineOfText(line);
    bool ok = false;
    const int number = station.toInt(&ok);
    // Station 0 is accepted, so a failed conversion, which also yields 0, is told apart by ok
    // alone. The upper bound protects the narrowing below: 256 would wrap to 0.
    if (!settings || !ok || number < 0 || number > 255) {
        return std::nullopt;
    }
    return ModuleSettings{*settings, std::uint8_t(number)};
}

} // namespace

std::vector<const catalogue::Entry*> RecordEntries() {
    std::vector<const catalogue::Entry*> out;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        if (e.readable() && e.name != "hardware_id") {
            out.push_back(&e);
        }
    }
    return out;
}

// The value names come from the catalogue as it is now. Adding, renaming or reordering a readable
// entry changes this header and those built on it, and existing() then refuses files that carry
// the former one.
QStringList FirstRecordColumns() {
    QStringList out{"time", "user", "port", "line", "station", "hardware_id"};
    for (const catalogue::Entry* e : RecordEntries()) {
        out << qs(e->name);
    }
    out << QStringLiteral("verify");
    return out;
}

namespace {

// The columns the certificate's fields came with.
QStringList certificateColumns() {
    QStringList out = FirstRecordColumns();
    out << QStringList{"customer", "site",     "tag",         "profile",
                       "comments", "operator", "tool_version"};
    for (const catalogue::Entry* e : RecordEntries()) {
        out << QStringLiteral("found_") + qs(e->name);
    }
    return out;
}

} // namespace

// New columns belong at the end: append() replaces an old header but not the lines under it, and
// their fields must stay below the right names.
QStringList RecordColumns() {
    return certificateColumns() << QStringLiteral("outcome");
}

// When RecordColumns() grows, its previous form has to join this list, or existing() reports files
// written with it as OtherColumns.
std::vector<QStringList> EarlierRecordColumns() {
    return {FirstRecordColumns(), certificateColumns()};
}

QString TextOf(const std::vector<client::ValueResult>& values, const catalogue::Entry* e) {
    for (const client::ValueResult& v : values) {
        // Entries are matched by address, not by name, so results must point at the same catalogue
        // objects that RecordEntries() hands out. A failed result is passed over.
        if (v.entry == e && v.ok() && v.reading) {
            return QString::fromStdString(v.reading->text);
        }
    }
    return {};
}

QString TimeText(const QDateTime& time) {
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The offset is in seconds, and its sign is written separately: -12600 gives 210 minutes and
    // so "-03:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// No names are checked here: the fields must be pushed in exactly the order of RecordColumns(),
// and a column added there needs its field at the same place here.
QString RecordCsv(const RecordLine& r) {
    QStringList fields{TimeText(r.time),
                       r.user,
                       r.port,
                       LineText(r.settings.line),
                       QString::number(r.settings.station),
                       r.hardwareId ? HardwareIdText(*r.hardwareId) : QString()};
    const auto entries = RecordEntries();
    for (const catalogue::Entry* e : entries) {
        fields << TextOf(r.values, e);
    }
    fields << r.verify << r.job.customer << r.job.site << r.job.tag << r.profile
           << r.comments.join(QLatin1Char('\n')) << r.operatorName << r.toolVersion;
    for (const catalogue::Entry* e : entries) {
        fields << TextOf(r.found, e);
    }
    // A missing outcome still pushes an empty field, which keeps the field count equal to the
    // header's.
    fields << (r.outcome ? OutcomeCode(*r.outcome) : QString());
    for (QString& f : fields) {
        f = csvField(f);
    }
    return fields.join(QLatin1Char(','));
}

RecordLine RecordLineOf(const QStringList& header, const QStringList& fields) {
    const auto field = [&](const QString& column) {
        const qsizetype i = header.indexOf(column);
        // An absent column and a line shorter than its header both give an empty string. The
        // second is normal for old lines under a header that append() has extended.
        return i >= 0 && i < fields.size() ? fields[i] : QString();
    };
    const auto value = [&](const catalogue::Entry* e, const QString& column) {
        client::ValueResult v;
        v.entry = e;
        const QString text = field(column);
        // Empty text leaves the reading unset, so TextOf() returns empty again when the line is
        // shown or rewritten.
        if (text.isEmpty()) {
            v.io.failure = client::Failure::NoReply; // not read, or not recorded
        } else {
            catalogue::Reading reading;
            reading.text = text.toStdString();
            v.reading = reading;
        }
        return v;
    };
    RecordLine r;
    r.time = QDateTime::fromString(field("time"), Qt::ISODate); // "Z" or an offset
    r.user = field("user");
    r.port = field("port");
    // If either text does not parse, both line and station keep their defaults; half a setting is
    // never taken over.
    if (const auto settings = settingsOfText(field("line"), field("station"))) {
        r.settings = *settings;
    }
    bool ok = false;
    const uint id = field("hardware_id").toUInt(&ok, 16);
    // The column is hexadecimal: "1A2B" gives 0x1A2B. Testing ok keeps an empty column from
    // becoming ID 0, and the limit keeps a longer number from being cut to 16 bits.
    if (ok && id <= 0xFFFF) {
        r.hardwareId = std::uint16_t(id);
    }
    for (const catalogue::Entry* e : RecordEntries()) {
        const QString name = qs(e->name);
        r.values.push_back(value(e, name));
        // With no found_ columns in the header, `found` stays empty; with them, each entry gets a
        // result, even one marked as not read.
        if (header.contains(QStringLiteral("found_") + name)) {
            r.found.push_back(value(e, QStringLiteral("found_") + name));
        }
    }
    r.verify = field("verify");
    r.job = {field("customer"), field("site"), field("tag")};
    r.profile = field("profile");
    const QString comments = field("comments");
    // Splitting an empty string would yield one empty comment rather than none.
    if (!comments.isEmpty()) {
        r.comments = comments.split(QLatin1Char('\n'));
    }
    r.operatorName = field("operator");
    r.toolVersion = field("tool_version");
    r.outcome = OutcomeOfCode(field("outcome"));
    return r;
}

RecordLine NewRecordLine(const QString& port) {
    RecordLine r;
    r.time = QDateTime::currentDateTime();
    r.user = CurrentUser();
    r.operatorName = OperatorName();
    r.toolVersion = QStringLiteral(KT26_VERSION);
    r.port = port;
    return r;
}

void TakeProfile(RecordLine& line, const QString& path, const Profile& profile, const Job& given) {
    // Only the last suffix is dropped: "pump.v2.json" gives "pump.v2".
    line.profile = QFileInfo(path).completeBaseName();
    line.comments = profile.comments;
    line.job = profile.job;
    // The pairs hold pointers, so the assignment in the loop writes into line.job itself. An empty
    // field in `given` keeps the profile's value and cannot clear it.
    for (const auto& [field, wanted] :
         {std::pair{&line.job.customer, &given.customer}, std::pair{&line.job.site, &given.site},
          std::pair{&line.job.tag, &given.tag}}) {
        if (!wanted->isEmpty()) {
            *field = *wanted;
        }
    }
}

QString DefaultRecordPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kt26tool/records/commissioning.csv");
}

QString CurrentUser() {
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString v = qEnvironmentVariable(name);
        // A variable set to nothing counts as unset, and the next name is tried.
        if (!v.isEmpty()) {
            return v;
        }
    }
    return QString();
}

QString OperatorName() {
#ifdef Q_OS_UNIX
    const uid_t uid = getuid();
    // getpwuid() returns storage that a later call may overwrite, so the names are copied into
    // QStrings and the pointer is not kept.
    if (const passwd* pw = getpwuid(uid)) {
        // GECOS: "Full Name,room,phone,...".
        const QString full = QString::fromLocal8Bit(pw->pw_gecos ? pw->pw_gecos : "")
                                 .section(QLatin1Char(','), 0, 0);
        // An entry such as ",12,555" has no name before its first comma and falls through to the
        // login.
        if (!full.trimmed().isEmpty()) {
            return full.trimmed();
        }
        if (pw->pw_name && *pw->pw_name) {
            return QString::fromLocal8Bit(pw->pw_name);
        }
    }
    const QString login = CurrentUser();
    if (!login.isEmpty()) {
        return login;
    }
    return QStringLiteral("not known: user ID %1 has no account entry and none of $USER, "
                          "$USERNAME, $LOGNAME is set")
        .arg(uid);
#else
    const QString login = CurrentUser();
    return login.isEmpty() ? QStringLiteral("not known: none of %USERNAME%, $USER is set") : login;
#endif
}

// Success with empty content means a record still to be started, whether the file is missing or
// has no bytes; append() then writes the header first. Folders are created here, so even check()
// can leave a new folder behind.
std::optional<FileFault> RecordFile::existing(QByteArray& content) const {
    const QFileInfo info(path_);
    if (!toolkit::MakeFolders(info.absolutePath())) {
        return fault(FileFault::Kind::FolderNotMade);
    }
    if (auto why = toolkit::NotARegularFile(path_)) {
        return fault(FileFault::Kind::NotRegular, *why);
    }
    if (!info.exists()) {
        content.clear();
        return std::nullopt;
    }
    if (!info.isWritable()) {
        return fault(FileFault::Kind::ReadOnly);
    }
    toolkit::WholeFile read = toolkit::ReadWholeFile(path_, kMaxRecordBytes);
    if (read.error) {
        return fault(FileFault::Kind::NotReadable, *read.error);
    }
    content = std::move(read.bytes);
    if (content.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype end = content.indexOf('\n');
    // Trimming drops a carriage return, so a header ending in CRLF is still recognised. Without
    // any line break the whole content is taken as the header.
    const QByteArray header = content.left(end < 0 ? content.size() : end).trimmed();
    const QString given = QString::fromUtf8(header);
    const std::vector<QStringList> earlier = EarlierRecordColumns();
    // The header is compared as one text, so the same columns in another order are refused; a line
    // added to such a file would land under the wrong names.
    if (given != headerLine() &&
        std::none_of(earlier.begin(), earlier.end(),
                     [&given](const QStringList& c) { return given == joinedHeader(c); })) {
        return fault(FileFault::Kind::OtherColumns);
    }
    return std::nullopt;
}

// Takes no lock, so its answer can be outdated by the time a line is ready; append() therefore
// runs existing() again.
std::optional<FileFault> RecordFile::check() const {
    QByteArray content;
    if (auto why = existing(content)) {
        return why;
    }
    if (auto why = toolkit::CannotWriteWholeFile(path_)) {
        return fault(FileFault::Kind::NotWritable, *why);
    }
    return std::nullopt;
}

std::optional<QByteArray> RecordFile::read() const {
    if (!QFileInfo::exists(path_)) {
        return QByteArray();
    }
    toolkit::WholeFile f = toolkit::ReadWholeFile(path_, kMaxRecordBytes);
    if (f.error) {
        return std::nullopt;
    }
    return std::move(f.bytes);
}

std::optional<FileFault> RecordFile::append(const RecordLine& line) const {
    // The folder has to exist before the lock, which may itself create the file at this path.
    if (!toolkit::MakeFolders(QFileInfo(path_).absolutePath())) {
        return fault(FileFault::Kind::FolderNotMade);
    }
    // Read and written under the lock: a second writer waits, then reads this one's line.
    toolkit::FileLock lock;
    if (auto why = lock.lock(path_, kLockWaitMs)) {
        return fault(FileFault::Kind::Locked, *why);
    }
    QByteArray content;
    if (auto why = existing(content)) {
        return why;
    }
    if (content.isEmpty()) {
        content = headerLine().toUtf8() + '\n';
    } else if (!content.startsWith(headerLine().toUtf8() + '\n')) {
        // An older record: its header gains the new columns, its lines stay as they are.
        const qsizetype end = content.indexOf('\n');
        // mid(end) starts at the old header's line break, so that break is kept and only the text
        // before it is replaced. A header without one gets its own.
        content = headerLine().toUtf8() + (end < 0 ? QByteArray("\n") : content.mid(end));
    }
    // A file whose last line was left unterminated would otherwise have the new line glued onto
    // it.
    if (!content.endsWith('\n')) {
        content += '\n';
    }
    content += RecordCsv(line).toUtf8() + '\n';
    if (auto why = toolkit::WriteWholeFile(path_, content)) {
        // Only a file this lock created is removed, so a failed write leaves no empty record and
        // never deletes one that was there before.
        if (lock.madeFile()) {
            QFile::remove(path_); // the empty file the lock made
        }
        return fault(FileFault::Kind::NotWritable, *why);
    }
    return std::nullopt;
}

} // namespace kt26::commission
