// SPDX-License-Identifier: MIT
#pragma once
// Watching values: what became of each reading (its outcome), the statistics since the start
// (count, min, max, mean, failures by kind) and the CSV line of a reading. kt26ctl watch and
// the window's 连续读取 both use these, so their logs have the same columns and their
// summaries the same figures.

#include "client/moduleclient.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <compare>
#include <map>
#include <optional>
#include <vector>

namespace kt26::client {

// A reading's outcome: the module's value (ok, or a status such as sensor_error), or a
// failure of the request.
struct Outcome {
    Failure failure = Failure::None;
    std::uint8_t exceptionCode = 0; // for Exception
    catalogue::Status status = catalogue::Status::Ok;

    bool ok() const { return failure == Failure::None && status == catalogue::Status::Ok; }
    // "ok", "sensor_error", "no reply", "exception 02": the log's outcome column.
    QString word() const;
    auto operator<=>(const Outcome&) const = default;
};
Outcome OutcomeOf(const ValueResult& v);

struct ValueStats {
    int count = 0;             // readings with the outcome ok
    int numbers = 0;           // of them, readings with a number
    std::optional<double> min; // over the numbers
    std::optional<double> max;
    double sum = 0;
    std::map<Outcome, int> failed; // every other outcome, by kind

    std::optional<double> mean() const {
        return numbers > 0 ? std::optional<double>(sum / numbers) : std::nullopt;
    }
    int failures() const;
};

// The statistics of each watched value since the start, in the order they were first seen.
class WatchStats {
public:
    void add(const ValueResult& v);
    const ValueStats* of(const catalogue::Entry& entry) const;
    const std::vector<std::pair<const catalogue::Entry*, ValueStats>>& values() const {
        return values_;
    }
    void clear() { values_.clear(); }

private:
    std::vector<std::pair<const catalogue::Entry*, ValueStats>> values_;
};

// A figure of the entry's kind, with the point: "25.3" for tenths, "4660" for a count;
// `extraDecimals` more for a mean.
QString FigureText(const catalogue::Entry& entry, double value, int extraDecimals = 0);

// RFC 3339 in local time with its offset: "2027-01-02T16:05:23.456+01:00".
QString Rfc3339(const QDateTime& at);

// Fields joined by commas, each in quotes where it holds a comma, a quote or a line break.
QString CsvLine(const QStringList& fields);

// The log: one line per reading, "time,name,value,unit,raw,outcome". The value is the text of
// an ok reading (empty otherwise), raw the register word(s) the module answered, in decimal.
QString WatchCsvHeader();
QString WatchCsvLine(const QDateTime& at, const ValueResult& v);

// The least time one round of reads takes on a line whose character takes `characterUs`:
// each request and reply on the wire with its silences and the module's turnaround, the
// sensor type where AD readings need it, and the settle time after the last read.
std::int64_t LeastRoundUs(const std::vector<const catalogue::Entry*>& entries,
                          std::int64_t characterUs);

} // namespace kt26::client
