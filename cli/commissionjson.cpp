// SPDX-License-Identifier: MIT
#include "cli/commissionjson.h"

#include "cli/applywords.h"
#include "cli/output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kt26::cli {

namespace {

// Turns the results of the commissioning commands into one-line texts, JSON or CSV. Each JSON
// function builds a QJsonObject, with module values keyed by their catalogue name, and hands it to
// compact(); the CSV pair shares one column order. Nothing is kept between calls. QJsonObject
// sorts its keys, so the order of the inserts does not show in the output, and a name inserted
// twice keeps its last value.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Compact form has no line breaks of its own and escapes those inside strings, so one object stays
// on one line; no newline is added at the end.
QString compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// Goes through the differences and uses `read` only to explain a value the module did not give:
// its status is then the failure's code instead of "ok".
QString DiffJson(std::uint16_t hardwareId, const std::vector<commission::Difference>& differences,
                 const std::vector<client::ValueResult>& read) {
    QJsonObject values;
    int differing = 0;
    for (const commission::Difference& d : differences) {
        QJsonObject one{{"profile", JsonStoredValue(*d.entry, d.wanted)},
                        {"profile_text", commission::ShownValue(*d.entry, d.wanted)},
                        {"differs", d.differs()}};
        if (d.module) {
            one.insert("module", JsonStoredValue(*d.entry, *d.module));
            one.insert("module_text", commission::ShownValue(*d.entry, *d.module));
            one.insert("status", QStringLiteral("ok"));
        } else {
            // Explicit nulls keep both module keys present in each value, read or not.
            one.insert("module", QJsonValue());
            one.insert("module_text", QJsonValue());
            // Stays "unread" unless `read` holds a failed result for this entry. Entries are
            // matched by pointer, so both lists must point into the same catalogue; of several
            // failures the last one stands.
            one.insert("status", QStringLiteral("unread"));
            for (const client::ValueResult& v : read) {
                if (v.entry == d.entry && !v.ok()) {
                    one.insert("status", FailureCode(v.io.failure));
                    one.insert("error", FailureText(v));
                }
            }
        }
        // Follows differs() for unread values too. With 6 differences of which 2 differ, the
        // object ends with differing 2 and count 6.
        differing += d.differs() ? 1 : 0;
        values.insert(qs(d.entry->name), one);
    }
    return compact({{"hardware_id", commission::HardwareIdText(hardwareId)},
                    {"values", values},
                    {"differing", differing},
                    {"count", int(differences.size())}});
}

QString SavedJson(std::uint16_t hardwareId, int count, const QString& file) {
    return compact({{"hardware_id", commission::HardwareIdText(hardwareId)},
                    {"count", count},
                    {"file", file}});
}

QString ApplyJson(const commission::ApplyReport& report, const QString& recordPath) {
    QJsonArray written;
    for (const catalogue::Entry* e : report.written) {
        // An array keeps the order of report.written, which the sorted keys of "values" would
        // lose.
        written.append(qs(e->name));
    }
    QJsonObject values;
    for (const client::ValueResult& v : report.finalValues) {
        values.insert(qs(v.entry->name), ResultJson(v));
    }
    // A fact the report lacks is given as null here, so a reader finds the same keys for every
    // apply, failed or not.
    QJsonObject o{{"hardware_id", report.hardwareId
                                      ? QJsonValue(commission::HardwareIdText(*report.hardwareId))
                                      : QJsonValue()},
                  {"verified", report.verified},
                  {"outcome", commission::OutcomeCode(report.outcome())},
                  {"message", ApplyMessage(report)},
                  {"faults", QJsonArray::fromStringList(ApplyFaultTexts(report))},
                  {"written", written},
                  {"values", values},
                  {"record", recordPath.isEmpty() ? QJsonValue() : QJsonValue(recordPath)}};
    // Where the module answers at the end; null when it no longer does.
    o.insert("line",
             report.now ? QJsonValue(commission::LineText(report.now->line)) : QJsonValue());
    // Depends on the same report.now as "line", so the two are null together.
    o.insert("station", report.now ? QJsonValue(report.now->station) : QJsonValue());
    return compact(o);
}

QString RecordJson(const commission::RecordLine& line, const QString& recordPath) {
    QJsonObject values;
    for (const client::ValueResult& v : line.values) {
        values.insert(qs(v.entry->name), ResultJson(v));
    }
    // "outcome" is null for a line that carries none, while "hardware_id" is left out altogether
    // when unknown. Qt::ISODate gives the time in whole seconds.
    QJsonObject o{{"time", line.time.toString(Qt::ISODate)},
                  {"user", line.user},
                  {"port", line.port},
                  {"line", commission::LineText(line.settings.line)},
                  {"station", line.settings.station},
                  {"values", values},
                  {"verify", line.verify},
                  {"outcome", line.outcome ? QJsonValue(commission::OutcomeCode(*line.outcome))
                                           : QJsonValue()},
                  {"record", recordPath}};
    if (line.hardwareId) {
        o.insert("hardware_id", commission::HardwareIdText(*line.hardwareId));
    }
    return compact(o);
}

QString HitJson(const commission::FindHit& hit) {
    QJsonObject o{{"port", hit.port},
                  {"line", commission::LineText(hit.settings.line)},
                  {"station", hit.settings.station}};
    if (hit.hardwareId) {
        o.insert("hardware_id", commission::HardwareIdText(*hit.hardwareId));
    }
    if (hit.stored) {
        o.insert("stored_line", commission::LineText(hit.stored->line));
    }
    return compact(o);
}

QString HitCsvHeader() {
    // chopped(1) removes the last character, the line end that CsvLine() adds. The names must stay
    // in the order of the fields in HitCsv().
    return CsvLine({"port", "line", "station", "hardware_id", "stored_line", "stored_station"})
        .chopped(1);
}

QString HitCsv(const commission::FindHit& hit) {
    // Unknown facts become empty fields, never missing ones, so each row has six columns: a hit
    // with neither hardware ID nor stored settings has three filled fields and three empty ones.
    const QStringList fields{
        hit.port,
        commission::LineText(hit.settings.line),
        QString::number(hit.settings.station),
        hit.hardwareId ? commission::HardwareIdText(*hit.hardwareId) : QString(),
        hit.stored ? commission::LineText(hit.stored->line) : QString(),
        hit.stored ? QString::number(hit.stored->station) : QString(),
    };
    return CsvLine(fields).chopped(1);
}

} // namespace kt26::cli
