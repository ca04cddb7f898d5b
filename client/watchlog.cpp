// SPDX-License-Identifier: MIT
#include "client/watchlog.h"

#include "client/engine.h"
#include "codec/numtext.h"

#include <QStringList>
#include <algorithm>

namespace kt26::client {

namespace {

// The module's time from a request's last byte to its reply's first; generous, so that the
// least interval offered is one the line keeps up with.
constexpr std::int64_t kTurnaroundUs = 10'000;
// A request: station, function, register, count, CRC.
constexpr std::int64_t kRequestBytes = 8;

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A field that holds a comma, a quote or a line break goes in quotes.
QString csvField(QString s) {
    // Without the quotes, a comma or line break inside a value would shift the later columns or
    // split the record.
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
        s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair goes on, so that the outer ones stay
        // single: a"b becomes "a""b".
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}

// A tenths value keeps one decimal and every other type none.
int decimalsOf(const catalogue::Entry& entry) {
    return entry.type == catalogue::Type::Tenths ? 1 : 0;
}

} // namespace

// The failure is tested before the status, because a failed request leaves the status at its
// default Ok and would otherwise read as a good value.
QString Outcome::word() const {
    if (failure == Failure::Exception) {
        return QStringLiteral("exception %1").arg(qs(HexByte(exceptionCode)));
    }
    if (failure != Failure::None) {
        return qs(FailureName(failure));
    }
    return qs(catalogue::StatusName(status));
}

// Copies the exception code only for Exception and the status only for an answered request. The
// other fields keep their defaults, so two outcomes of one kind compare equal and share one key in
// ValueStats::failed. A result with neither failure nor reading comes out as ok, which is why
// callers test `reading` as well.
Outcome OutcomeOf(const ValueResult& v) {
    Outcome o;
    o.failure = v.io.failure;
    if (o.failure == Failure::Exception) {
        o.exceptionCode = v.io.exceptionCode;
    }
    if (o.failure == Failure::None && v.reading) {
        o.status = v.reading->status;
    }
    return o;
}

int ValueStats::failures() const {
    int n = 0;
    for (const auto& kind : failed) {
        n += kind.second;
    }
    return n;
}

// Values are matched by the address of their catalogue entry, not by name, so the entry must
// outlive the statistics. A result without an entry is ignored.
void WatchStats::add(const ValueResult& v) {
    if (v.entry == nullptr) {
        return;
    }
    auto at = std::find_if(values_.begin(), values_.end(),
                           [&](const auto& value) { return value.first == v.entry; });
    if (at == values_.end()) {
        values_.push_back({v.entry, {}});
        at = values_.end() - 1;
    }
    ValueStats& s = at->second;
    const Outcome outcome = OutcomeOf(v);
    // A reading with a status such as sensor_error is counted here too, which keeps its number out
    // of min, max and mean.
    if (!outcome.ok() || !v.reading) {
        ++s.failed[outcome];
        return;
    }
    ++s.count;
    // An ok reading may carry no number. `numbers` is counted apart from `count` so that the mean
    // divides by what was really summed.
    if (const std::optional<double> n = v.reading->number) {
        ++s.numbers;
        s.sum += *n;
        // The first number sets both bounds; starting from 0 would give a false minimum for 25.3
        // and 26.1.
        s.min = s.min ? std::min(*s.min, *n) : *n;
        s.max = s.max ? std::max(*s.max, *n) : *n;
    }
}

// The pointer leads into the vector: an add() of a new entry or a clear() can invalidate it. Null
// means the entry has not been seen.
const ValueStats* WatchStats::of(const catalogue::Entry& entry) const {
    const auto at = std::find_if(values_.begin(), values_.end(),
                                 [&](const auto& value) { return value.first == &entry; });
    return at == values_.end() ? nullptr : &at->second;
}

// With one extra decimal, a tenths mean of 25.34 gives "25.34" and a count's mean of 4660.5 gives
// "4660.5".
QString FigureText(const catalogue::Entry& entry, double value, int extraDecimals) {
    // 'f' is locale-free: always the point.
    return QString::number(value, 'f', decimalsOf(entry) + extraDecimals);
}

QString Rfc3339(const QDateTime& at) {
    const QDateTime local = at.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is written separately, since whole hours alone would lose it for offsets under an
    // hour: -1800 s gives 30 minutes, then "-00:30".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString CsvLine(const QStringList& fields) {
    QStringList out;
    for (const QString& f : fields) {
        out << csvField(f);
    }
    return out.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// The order of these names must match the order of the fields in WatchCsvLine.
QString WatchCsvHeader() {
    return CsvLine({QStringLiteral("time"), QStringLiteral("name"), QStringLiteral("value"),
                    QStringLiteral("unit"), QStringLiteral("raw"), QStringLiteral("outcome")});
}

QString WatchCsvLine(const QDateTime& at, const ValueResult& v) {
    const Outcome outcome = OutcomeOf(v);
    // A module that answered with a bad status still gets its raw word logged, while the value
    // column stays empty; a failed request leaves both empty.
    const bool answered = v.io.ok() && v.reading;
    return CsvLine({Rfc3339(at), v.entry ? qs(v.entry->name) : QString(),
                    answered && outcome.ok() ? QString::fromStdString(v.reading->text) : QString(),
                    v.entry ? qs(v.entry->unit) : QString(),
                    answered ? QString::number(v.reading->raw) : QString(), outcome.word()});
}

// Adds up the reads one after another. At 1042 us a character, a 7-byte reply costs (8 + 7 + 7) *
// 1042 + 10000 = 32924 us per ask.
std::int64_t LeastRoundUs(const std::vector<const catalogue::Entry*>& entries,
                          std::int64_t characterUs) {
    const auto readUs = [characterUs](const catalogue::Entry& e) {
        const auto replyBytes = static_cast<std::int64_t>(catalogue::ReadReplyLength(e));
        // A one-register read is asked twice: an auto-send frame has its reply's shape.
        const std::int64_t asks =
            replyBytes == std::int64_t{Engine::kOneRegisterReplyBytes} ? 2 : 1;
        // 3.5 characters of silence before the request and after the reply.
        return asks * ((kRequestBytes + replyBytes + 7) * characterUs + kTurnaroundUs);
    };
    std::int64_t us = 0;
    bool analog = false;
    bool sensor = false;
    std::int64_t lastReplyBytes = 0;
    for (const catalogue::Entry* e : entries) {
        us += readUs(*e);
        analog = analog || e->type == catalogue::Type::Analog;
        sensor = sensor || e->name == "sensor_type";
        lastReplyBytes = static_cast<std::int64_t>(catalogue::ReadReplyLength(*e));
    }
    // One sensor type read serves all analog entries of the round, and none is added when the list
    // already holds it.
    if (analog && !sensor) {
        us += readUs(*catalogue::Find("sensor_type"));
    }
    // The settle time counts once, sized by the reply of the last listed entry. An empty list
    // takes 0.
    if (!entries.empty()) {
        us += Engine::settleUs(static_cast<std::size_t>(lastReplyBytes), characterUs);
    }
    return us;
}

} // namespace kt26::client
