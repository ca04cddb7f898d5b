// SPDX-License-Identifier: MIT
#pragma once
// The commissioning record: one CSV line per module commissioned or recorded, which module by
// its hardware ID, where, with what, and whether it was proven by reading back.

#include "client/moduleclient.h"
#include "commission/filefault.h"
#include "commission/linesettings.h"
#include "commission/outcome.h"
#include "commission/profile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kt26::commission {

struct RecordLine {
    QDateTime time; // written in local time with its offset
    QString user;
    QString port;
    ModuleSettings settings;
    std::optional<std::uint16_t> hardwareId;
    std::vector<client::ValueResult> values; // RecordEntries(), read at the end (as left)
    QString verify; // in the words of whoever did it: "verified", "NOT APPLIED: ...", "未应用: ..."
    // Columns added after the first ones; empty in a line an older tool wrote.
    Job job;
    QString profile; // the profile's file base name
    QStringList comments;
    QString operatorName; // the account's full name, else its login
    QString toolVersion;
    std::vector<client::ValueResult> found; // read before anything was written (as found)
    // The last column: `verify` in one word for programs; none in a line without it.
    std::optional<Outcome> outcome;
};

// Every readable value but the hardware ID, which has its own column; catalogue order.
std::vector<const catalogue::Entry*> RecordEntries();
// time, user, port, line, station, hardware_id, every value, verify; then customer, site,
// tag, profile, comments, operator, tool_version and found_ of every value; then outcome.
QStringList RecordColumns();
// The first columns alone, as the record had them before the others were added.
QStringList FirstRecordColumns();
// The columns of the records earlier tools wrote, each the start of RecordColumns(): a
// record with one of them is read and appended to.
std::vector<QStringList> EarlierRecordColumns();
// One line without its line end, quoted where a field needs it.
QString RecordCsv(const RecordLine& line);
// A line of the record as its fields, by the header it was written under (older records
// have fewer columns); the values' texts alone, unscaled.
RecordLine RecordLineOf(const QStringList& header, const QStringList& fields);
// The text of an entry's value among results, empty when it was not read.
QString TextOf(const std::vector<client::ValueResult>& values, const catalogue::Entry* entry);

// A line begun now on `port`: the time, the user, the operator and this tool's version.
RecordLine NewRecordLine(const QString& port);
// The profile's name (its file's base name), comments and job; the fields of `given` that
// are set win over the profile's.
void TakeProfile(RecordLine& line, const QString& path, const Profile& profile, const Job& given);

// $XDG_DATA_HOME/kt26tool/records/commissioning.csv
QString DefaultRecordPath();
// The login name, for the user column.
QString CurrentUser();
// Who did it, for the certificate: the account's full name (passwd GECOS), else its login;
// where neither is known, a text saying so and why.
QString OperatorName();
// Local time with its offset, as every text of the record gives it: 2027-01-02T17:05:00+01:00.
QString TimeText(const QDateTime& time);

class RecordFile {
public:
    static constexpr int kLockWaitMs = 5000;
    // About 90,000 lines: a record is read whole before a line is added.
    static constexpr qint64 kMaxRecordBytes = 16 * 1024 * 1024;

    explicit RecordFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    // Why a line could not be added, found before anything is sent to a module: a folder
    // that cannot be made or written, a file that cannot be read or written, a file whose
    // header is not this record's.
    [[nodiscard]] std::optional<FileFault> check() const;
    // The record is read and the whole file with the new line written to a temporary file
    // and renamed over the old one, all under the record's lock: a crash or a full disk
    // leaves the old file or the new one, never half a line, and a second writer at the same
    // time waits for the lock (kLockWaitMs at most) and adds its line after this one.
    [[nodiscard]] std::optional<FileFault> append(const RecordLine& line) const;
    // The record's bytes for showing it; none when it is not a regular file or larger than
    // kMaxRecordBytes, empty when there is none yet.
    std::optional<QByteArray> read() const;

private:
    std::optional<FileFault> existing(QByteArray& content) const;
    FileFault fault(FileFault::Kind kind, QString detail = {}) const {
        return {FileFault::File::Record, kind, path_, std::move(detail)};
    }
    QString path_;
};

} // namespace kt26::commission
