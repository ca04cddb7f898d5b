// SPDX-License-Identifier: MIT
#include "commission/record.h"

#include "toolkit/filelock.h"
#include "toolkit/ownfiles.h"
#include "toolkit/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kt26::commission {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString csvField(const QString& field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r'))) {
        return field;
    }
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString headerLine() {
    QStringList fields;
    for (const QString& c : RecordColumns()) {
        fields << csvField(c);
    }
    return fields.join(QLatin1Char(','));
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

QStringList RecordColumns() {
    QStringList out{"time", "user", "port", "line", "station", "hardware_id"};
    for (const catalogue::Entry* e : RecordEntries()) {
        out << qs(e->name);
    }
    out << QStringLiteral("verify");
    return out;
}

QString RecordCsv(const RecordLine& r) {
    QStringList fields{r.time.toUTC().toString(Qt::ISODate),
                       r.user,
                       r.port,
                       LineText(r.settings.line),
                       QString::number(r.settings.station),
                       r.hardwareId ? HardwareIdText(*r.hardwareId) : QString()};
    for (const catalogue::Entry* e : RecordEntries()) {
        QString text;
        for (const client::ValueResult& v : r.values) {
            if (v.entry == e && v.ok()) {
                text = QString::fromStdString(v.reading->text);
            }
        }
        fields << text;
    }
    fields << r.verify;
    for (QString& f : fields) {
        f = csvField(f);
    }
    return fields.join(QLatin1Char(','));
}

QString DefaultRecordPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kt26tool/records/commissioning.csv");
}

QString CurrentUser() {
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString v = qEnvironmentVariable(name);
        if (!v.isEmpty()) {
            return v;
        }
    }
    return QStringLiteral("unknown");
}

std::optional<QString> RecordFile::existing(QByteArray& content) const {
    const QFileInfo info(path_);
    if (!toolkit::MakeFolders(info.absolutePath())) {
        return QStringLiteral("record %1: its folder cannot be made").arg(path_);
    }
    if (auto why = toolkit::NotARegularFile(path_)) {
        return QStringLiteral("record %1 cannot be used: %2").arg(path_, *why);
    }
    if (!info.exists()) {
        content.clear();
        return std::nullopt;
    }
    if (!info.isWritable()) {
        return QStringLiteral("record %1 cannot be written: it is read-only").arg(path_);
    }
    toolkit::WholeFile read = toolkit::ReadWholeFile(path_, kMaxRecordBytes);
    if (read.error) {
        return QStringLiteral("record %1 cannot be read: %2; give another file with --record")
            .arg(path_, *read.error);
    }
    content = std::move(read.bytes);
    if (content.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype end = content.indexOf('\n');
    const QByteArray header = content.left(end < 0 ? content.size() : end).trimmed();
    if (QString::fromUtf8(header) != headerLine()) {
        return QStringLiteral("record %1 has other columns than this tool writes; give another "
                              "file with --record")
            .arg(path_);
    }
    return std::nullopt;
}

std::optional<QString> RecordFile::check() const {
    QByteArray content;
    if (auto why = existing(content)) {
        return why;
    }
    // The temporary file of a real append goes into the same folder.
    QSaveFile probe(path_);
    if (!probe.open(QIODevice::WriteOnly)) {
        return QStringLiteral("record %1 cannot be written: %2").arg(path_, probe.errorString());
    }
    probe.cancelWriting();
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

std::optional<QString> RecordFile::append(const RecordLine& line) const {
    if (!toolkit::MakeFolders(QFileInfo(path_).absolutePath())) {
        return QStringLiteral("record %1: its folder cannot be made").arg(path_);
    }
    // Read and written under the lock: a second writer waits, then reads this one's line.
    toolkit::FileLock lock;
    if (auto why = lock.lock(path_, kLockWaitMs)) {
        return QStringLiteral("record %1 cannot be written: %2; nothing was added")
            .arg(path_, *why);
    }
    QByteArray content;
    if (auto why = existing(content)) {
        return why;
    }
    if (content.isEmpty()) {
        content = headerLine().toUtf8() + '\n';
    } else if (!content.endsWith('\n')) {
        content += '\n';
    }
    content += RecordCsv(line).toUtf8() + '\n';
    if (auto why = toolkit::WriteWholeFile(path_, content)) {
        if (lock.madeFile()) {
            QFile::remove(path_); // the empty file the lock made
        }
        return QStringLiteral("record %1 cannot be written: %2").arg(path_, *why);
    }
    return std::nullopt;
}

} // namespace kt26::commission
