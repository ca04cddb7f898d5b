// SPDX-License-Identifier: MIT
#include "cli/output.h"

#include "codec/frame.h"
#include "codec/numtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

namespace kt26::cli {

namespace {

// Turns results from the module, the port list and listened frames into text for a table, JSON or
// CSV, and returns it to the caller as strings. A result counts as a value only when it is ok()
// and carries a reading; otherwise it is shown as a failure, with FailureCode() giving the word
// for scripts and FailureText() the line for people. Readings go through readingJson() or
// valueWithUnit(), so get, watch and listen show them alike. No state is kept between calls, so a
// CSV header for listen is a call of its own.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString hexOf(const ByteFrame& f) {
    return QString::fromStdString(GetHEXString(f));
}

QString timeText(const QDateTime& at) {
    // Qt writes local time here without an offset, and a time in UTC with a Z at the end.
    return at.toString(Qt::ISODateWithMs);
}

QString valueWithUnit(const catalogue::Entry& e, const catalogue::Reading& r) {
    QString text = QString::fromStdString(r.text);
    // The unit follows only a number, so a reading that has just a text, such as a choice, is not
    // given one.
    if (!e.unit.empty() && r.number) {
        text += QLatin1Char(' ') + qs(e.unit);
    }
    if (r.scaled) {
        text += QStringLiteral("  ") + QString::fromStdString(*r.scaled);
    }
    return text;
}

// A field that holds a comma, a quote or a line break goes in quotes.
QString csvField(QString s) {
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
        s.contains(QLatin1Char('\n'))) {
        // Quotes inside are doubled before the outer ones go on; the other way round the outer
        // pair would be doubled too. The field a"b comes out as "a""b".
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    return s;
}

QString jsonLine(const QJsonObject& o) {
    // The compact form holds no line breaks, so one object is exactly one line and a script can
    // read a stream line by line. QJsonObject sorts its keys, so the order in which the callers
    // fill it does not show.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

// Text, raw and status are given even when JsonValue() yields null, so a script can still see what
// arrived. "scaled" is missing, not null, where there is none.
QJsonObject readingJson(const catalogue::Entry& e, const catalogue::Reading& r) {
    QJsonObject o;
    o[QStringLiteral("value")] = JsonValue(e, r);
    o[QStringLiteral("text")] = QString::fromStdString(r.text);
    // The cast settles which QJsonValue constructor is taken, the one for whole numbers, whatever
    // integer type raw has.
    o[QStringLiteral("raw")] = static_cast<qint64>(r.raw);
    o[QStringLiteral("unit")] = qs(e.unit);
    o[QStringLiteral("status")] = qs(catalogue::StatusName(r.status));
    if (r.scaled) {
        o[QStringLiteral("scaled")] = QString::fromStdString(*r.scaled);
    }
    return o;
}

// A failed request: no value, its failure as a word for scripts and as a line for people.
QJsonObject failureJson(const client::ValueResult& v) {
    QJsonObject o;
    // Set to null explicitly, so that "value" exists for a failed request as it does for a good
    // one.
    o[QStringLiteral("value")] = QJsonValue();
    o[QStringLiteral("status")] = FailureCode(v.io.failure);
    o[QStringLiteral("error")] = FailureText(v);
    if (v.io.failure == client::Failure::Exception) {
        o[QStringLiteral("exception")] = v.io.exceptionCode;
    }
    return o;
}

QString table(const std::vector<QStringList>& rows) {
    // Two passes: the first finds the widest cell of each column, the second pads to it. With
    // "temperature" (11) and "offset" (6) in the first column, both are padded to 13 and the
    // second column starts at the same place.
    std::vector<qsizetype> widths;
    for (const QStringList& row : rows) {
        // Grows to the longest row seen and never shrinks, so rows may differ in their number of
        // cells.
        widths.resize(std::max(widths.size(), static_cast<std::size_t>(row.size())));
        for (qsizetype i = 0; i < row.size(); ++i) {
            widths[static_cast<std::size_t>(i)] =
                std::max(widths[static_cast<std::size_t>(i)], row[i].size());
        }
    }
    QString out;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            // The last cell of a row is not padded, which keeps blanks off the line's end.
            line += i + 1 < row.size()
                        ? row[i].leftJustified(widths[static_cast<std::size_t>(i)] + 2)
                        : row[i];
        }
        out += line + QLatin1Char('\n');
    }
    return out;
}

QString shown(const client::ValueResult& v) {
    // Both tests are needed before the dereference: a result can be ok() without a reading, as a
    // write that was not read back is.
    return v.ok() && v.reading ? valueWithUnit(*v.entry, *v.reading) : FailureText(v);
}

} // namespace

// An empty field still takes its place between the commas, so a row with missing values keeps the
// columns of its header.
QString CsvLine(const QStringList& fields) {
    QStringList out;
    for (const QString& f : fields) {
        out << csvField(f);
    }
    return out.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// Gives a number, a string or null for scripts. The status is tested first, so a reading that is
// not Ok yields null even if it carries a number.
QJsonValue JsonValue(const catalogue::Entry& e, const catalogue::Reading& r) {
    if (r.status != catalogue::Status::Ok) {
        return QJsonValue();
    }
    if (r.number) {
        return *r.number;
    }
    // Only a choice may pass its text on as the value; for other types without a number the answer
    // is null.
    if (e.type != catalogue::Type::Choice) {
        return QJsonValue();
    }
    // A list's entry: the rate and the stop bits are numbers, the others their names.
    bool number = false;
    // A choice whose text is "9600" becomes the number 9600, while "+4~+20MA" does not convert and
    // stays a string.
    const double v = QString::fromStdString(r.text).toDouble(&number);
    return number ? QJsonValue(v) : QJsonValue(QString::fromStdString(r.text));
}

// Gives a 16-bit register value the same JSON form as one read from the module, by decoding it
// through the catalogue.
QJsonValue JsonStoredValue(const catalogue::Entry& e, std::uint16_t stored) {
    // Tenths are signed, so the 16 bits are read as such before widening: 65531 becomes -5, which
    // is -0.5 in tenths. Widened directly it would stay 65531.
    const std::int64_t raw = e.type == catalogue::Type::Tenths
                                 ? std::int64_t{static_cast<std::int16_t>(stored)}
                                 : std::int64_t{stored};
    return JsonValue(e, catalogue::Decode(e, raw));
}

QJsonObject ResultJson(const client::ValueResult& v) {
    // A reply that arrived with a status other than Ok is still a reading: its value is null and
    // its status named, but it has no "error" key.
    return v.ok() && v.reading ? readingJson(*v.entry, *v.reading) : failureJson(v);
}

QString FailureCode(client::Failure f) {
    using client::Failure;
    // Scripts compare these words, so a changed one breaks them. There is no default, which lets a
    // compiler point out a new Failure that has no word; "unknown" is left for values outside the
    // list.
    switch (f) {
    case Failure::None:
        return QStringLiteral("ok");
    case Failure::NotOpen:
        return QStringLiteral("not_open");
    case Failure::WriteFailed:
        return QStringLiteral("write_failed");
    case Failure::PortLost:
        return QStringLiteral("port_lost");
    case Failure::NoReply:
        return QStringLiteral("no_reply");
    case Failure::TooShort:
        return QStringLiteral("too_short");
    case Failure::BadCrc:
        return QStringLiteral("bad_crc");
    case Failure::Exception:
        return QStringLiteral("exception");
    case Failure::WrongStation:
        return QStringLiteral("wrong_station");
    case Failure::WrongReply:
        return QStringLiteral("wrong_reply");
    case Failure::TwoReplies:
        return QStringLiteral("two_replies");
    case Failure::EchoMismatch:
        return QStringLiteral("echo_mismatch");
    case Failure::VerifyMismatch:
        return QStringLiteral("verify_mismatch");
    case Failure::AutoSendUntold:
        return QStringLiteral("auto_send_untold");
    case Failure::OutOfRange:
        return QStringLiteral("out_of_range");
    }
    return QStringLiteral("unknown");
}

// Adds to the failure's name what helps to judge it: the exception code, the station that
// answered, the value read back or the bytes received.
QString FailureText(const client::ValueResult& v) {
    using client::Failure;
    const client::Result& io = v.io;
    switch (io.failure) {
    case Failure::Exception: {
        QString t = QStringLiteral("exception %1").arg(qs(HexByte(io.exceptionCode)));
        const std::string_view name = client::ExceptionName(io.exceptionCode);
        // A code without a known name is shown as its hex byte alone, with no empty brackets.
        if (!name.empty()) {
            t += QStringLiteral(" (%1)").arg(qs(name));
        }
        return t;
    }
    case Failure::WrongStation:
        return QStringLiteral("reply from station %1").arg(io.station);
    case Failure::VerifyMismatch:
        // The reading is optional even here, so its absence gives an empty text instead of a bad
        // dereference.
        return QStringLiteral("read back %1")
            .arg(v.reading ? QString::fromStdString(v.reading->text) : QString());
    // In these cases bytes did arrive but could not be used, so they are shown in hex after the
    // name.
    case Failure::BadCrc:
    case Failure::TooShort:
    case Failure::WrongReply:
    case Failure::TwoReplies:
    case Failure::EchoMismatch:
        return QStringLiteral("%1: %2").arg(qs(client::FailureName(io.failure)), hexOf(io.reply));
    // The failures with nothing further to show end here, and so does Failure::None.
    default:
        return qs(client::FailureName(io.failure));
    }
}

// The map is ordered by number, so COM2 comes before COM10, which sorting by name would reverse.
// With no ports JSON gives an empty list, CSV its header alone and the table an empty string.
QString PortsText(const std::map<int, PortEntry>& ports, Format format) {
    if (format == Format::Json) {
        QJsonArray list;
        for (const auto& [number, e] : ports) {
            QJsonObject o;
            o[QStringLiteral("port")] = QStringLiteral("COM%1").arg(number);
            o[QStringLiteral("device")] = e.device;
            o[QStringLiteral("path")] = e.path;
            o[QStringLiteral("pinned")] = e.pinned;
            o[QStringLiteral("gone")] = e.dangling;
            list.append(o);
        }
        // The list is wrapped in an object because jsonLine() takes one.
        QJsonObject o;
        o[QStringLiteral("ports")] = list;
        return jsonLine(o);
    }
    if (format == Format::Csv) {
        QString out = CsvLine({QStringLiteral("port"), QStringLiteral("device"),
                               QStringLiteral("pinned"), QStringLiteral("gone")});
        for (const auto& [number, e] : ports) {
            out += CsvLine({QStringLiteral("COM%1").arg(number), e.device,
                            e.pinned ? QStringLiteral("yes") : QStringLiteral("no"),
                            e.dangling ? QStringLiteral("yes") : QStringLiteral("no")});
        }
        return out;
    }
    std::vector<QStringList> rows;
    for (const auto& [number, e] : ports) {
        QString note = e.pinned ? QStringLiteral("ports folder") : QStringLiteral("system");
        // Where a port comes from and whether it is gone are independent, so the note can read
        // "ports folder, gone".
        if (e.dangling) {
            note += QStringLiteral(", gone");
        }
        rows.push_back({QStringLiteral("COM%1").arg(number), e.device, note});
    }
    return rows.empty() ? QString() : table(rows);
}

QString ValuesText(const std::vector<client::ValueResult>& values, Format format) {
    if (format == Format::Json) {
        QJsonObject o;
        for (const client::ValueResult& v : values) {
            // Keyed by name, so an entry asked for twice appears once, with the later result. CSV
            // and the table keep a row for each.
            o[qs(v.entry->name)] = ResultJson(v);
        }
        return jsonLine(o);
    }
    if (format == Format::Csv) {
        QString out =
            CsvLine({QStringLiteral("name"), QStringLiteral("value"), QStringLiteral("unit"),
                     QStringLiteral("raw"), QStringLiteral("status"), QStringLiteral("scaled")});
        for (const client::ValueResult& v : values) {
            if (v.ok() && v.reading) {
                const catalogue::Reading& r = *v.reading;
                out +=
                    CsvLine({qs(v.entry->name), QString::fromStdString(r.text), qs(v.entry->unit),
                             QString::number(r.raw), qs(catalogue::StatusName(r.status)),
                             QString::fromStdString(r.scaled.value_or(""))});
            } else {
                // A failed value keeps its name and unit, and the reason stands in the status
                // column, so the row still has six fields. The reason is the line for people, not
                // the code word that JSON uses.
                out += CsvLine({qs(v.entry->name), QString(), qs(v.entry->unit), QString(),
                                FailureText(v), QString()});
            }
        }
        return out;
    }
    std::vector<QStringList> rows;
    for (const client::ValueResult& v : values) {
        rows.push_back({qs(v.entry->name), shown(v)});
    }
    return table(rows);
}

// Results must be in the order of asked and may be fewer, when the run stopped at a failure. With
// three asked and the second failing there are two results, and the rows from index 2 on are the
// ones not sent.
QString SetText(const std::vector<client::ValueResult>& results,
                const std::vector<Assignment>& asked, Format format) {
    const auto writtenText = [](const client::ValueResult& v) {
        // Shows the value that was written in the catalogue's wording, which can differ from what
        // was typed.
        return v.written ? QString::fromStdString(catalogue::ValueText(*v.entry, *v.written))
                         : QString();
    };
    const auto readBack = [](const client::ValueResult& v) {
        return v.reading ? QString::fromStdString(v.reading->text) : QString();
    };
    if (format == Format::Json) {
        QJsonObject o;
        for (const client::ValueResult& v : results) {
            QJsonObject one;
            one[QStringLiteral("written")] = writtenText(v);
            // After a mismatch this still shows what the module holds, so it can be compared with
            // "written", while "value" below is null.
            one[QStringLiteral("read_back")] = v.reading ? QJsonValue(readBack(v)) : QJsonValue();
            // Only what the module answered: none where the read-back is missing or differs.
            one[QStringLiteral("value")] =
                v.ok() && v.reading ? JsonValue(*v.entry, *v.reading) : QJsonValue();
            one[QStringLiteral("status")] = FailureCode(v.io.failure);
            if (!v.ok()) {
                one[QStringLiteral("error")] = FailureText(v);
            }
            o[qs(v.entry->name)] = one;
        }
        // Nothing went out for these, so "written" holds the text as typed, and "not_sent" is a
        // status of its own beside the words of FailureCode().
        for (std::size_t i = results.size(); i < asked.size(); ++i) {
            o[qs(asked[i].entry->name)] =
                QJsonObject{{QStringLiteral("written"), asked[i].text},
                            {QStringLiteral("read_back"), QJsonValue()},
                            {QStringLiteral("value"), QJsonValue()},
                            {QStringLiteral("status"), QStringLiteral("not_sent")}};
        }
        return jsonLine(o);
    }
    if (format == Format::Csv) {
        QString out = CsvLine({QStringLiteral("name"), QStringLiteral("written"),
                               QStringLiteral("read_back"), QStringLiteral("status")});
        for (const client::ValueResult& v : results) {
            out += CsvLine({qs(v.entry->name), writtenText(v), readBack(v),
                            v.ok() ? QStringLiteral("ok") : FailureText(v)});
        }
        return out;
    }
    std::vector<QStringList> rows;
    for (const client::ValueResult& v : results) {
        QString status;
        if (v.ok()) {
            // A write can succeed without being read back; then there is no value to show, and the
            // row only says the module echoed it.
            status = v.reading ? QStringLiteral("read back %1").arg(readBack(v))
                               : QStringLiteral("echoed");
        } else {
            status = FailureText(v);
        }
        rows.push_back({qs(v.entry->name), writtenText(v), status});
    }
    // Assignments not reached (after a failure) are listed as not sent.
    for (std::size_t i = results.size(); i < asked.size(); ++i) {
        rows.push_back({qs(asked[i].entry->name), asked[i].text, QStringLiteral("not sent")});
    }
    return table(rows);
}

QString CommandText(catalogue::Command command, const client::ValueResult& v, int tries,
                    Format format) {
    // Only two wordings exist: whatever is not a restart is reported as a reset, so a further
    // command would need its own text here.
    const bool restart = command == catalogue::Command::Restart;
    if (format == Format::Json) {
        QJsonObject o{{QStringLiteral("command"),
                       restart ? QStringLiteral("restart") : QStringLiteral("reset")},
                      {QStringLiteral("status"), FailureCode(v.io.failure)},
                      {QStringLiteral("tries"), tries}};
        // The failure keys are added only when something failed, so a script can take a missing
        // "error" as success.
        if (!v.ok()) {
            o[QStringLiteral("error")] = FailureText(v);
            if (v.io.failure == client::Failure::Exception) {
                o[QStringLiteral("exception")] = v.io.exceptionCode;
            }
        }
        return jsonLine(o);
    }
    if (!v.ok()) {
        return {}; // standard error says why
    }
    return restart ? QStringLiteral("restart: done; the module now uses its stored line settings\n")
                   : QStringLiteral("reset: done; the module is at station 1, 9600 bit/s 8N1\n");
}

// Returns one complete line per round of readings. The values stand as name=value pairs and not
// through table(), since the widths of later rounds are not known when a line is printed.
QString WatchLine(const QDateTime& at, const std::vector<client::ValueResult>& values,
                  Format format) {
    if (format == Format::Json) {
        QJsonObject o;
        o[QStringLiteral("time")] = timeText(at);
        QJsonObject vs;
        for (const client::ValueResult& v : values) {
            vs[qs(v.entry->name)] = ResultJson(v);
        }
        o[QStringLiteral("values")] = vs;
        return jsonLine(o);
    }
    QStringList parts{timeText(at)};
    for (const client::ValueResult& v : values) {
        // A failed value keeps its place, with the failure text after the equals sign, so one
        // failure does not hide the others of the round.
        parts << qs(v.entry->name) + QLatin1Char('=') + shown(v);
    }
    return parts.join(QStringLiteral("  ")) + QLatin1Char('\n');
}

QString ListenHeader(Format format) {
    // Only CSV needs a heading, and it must match the four fields of ListenLine(). JSON names its
    // fields in each line.
    return format == Format::Csv ? CsvLine({QStringLiteral("time"), QStringLiteral("frame"),
                                            QStringLiteral("name"), QStringLiteral("value")})
                                 : QString();
}

// The module's auto-send frames have the layout of a read reply: AA 03 02 TH TL with the
// temperature, or AA 04 02 DH DL with the protocol 2 AD value.
QString ListenLine(const QDateTime& at, const QByteArray& bytes, Format format) {
    const ByteFrame frame(bytes.begin(), bytes.end());
    const catalogue::Entry* entry = nullptr;
    std::optional<catalogue::Reading> reading;
    QString problem;
    // The length is tested first, so the bytes at 1 and 2 exist when they are read. Seven bytes
    // are the station, the function, the byte count, two of data and two of CRC.
    if (frame.size() != 7 || !CheckCRC(frame) || frame[2] != 2) {
        // Tells foreign traffic from damage: a frame of eight bytes with a good CRC is a whole
        // frame but not one of these, while one whose CRC fails is called cut or bad. The CRC
        // alone takes two bytes, hence the lower limit.
        problem = frame.size() >= 2 && CheckCRC(frame) ? QStringLiteral("not an auto-send frame")
                                                       : QStringLiteral("bad CRC or cut frame");
    } else if (frame[1] == catalogue::kReadHolding) {
        entry = catalogue::Find("temperature");
    } else if (frame[1] == catalogue::kReadInput) {
        entry = catalogue::Find("ad_protocol2");
    } else {
        problem = QStringLiteral("not an auto-send frame");
    }
    // An entry is set only when length, CRC and byte count were right, so the two data bytes are
    // there to be decoded.
    if (entry != nullptr) {
        reading = catalogue::Decode(*entry, catalogue::RawOfReply(*entry, frame));
    }
    const QString hex = hexOf(frame);
    const QString name = entry != nullptr ? qs(entry->name) : QString();
    if (format == Format::Json) {
        QJsonObject o;
        o[QStringLiteral("time")] = timeText(at);
        o[QStringLiteral("frame")] = hex;
        // Nothing may have been received at all, and then there is no first byte to read; the
        // station is given as 0.
        o[QStringLiteral("station")] = frame.empty() ? 0 : frame[0];
        if (reading) {
            o[QStringLiteral("name")] = name;
            const QJsonObject r = readingJson(*entry, *reading);
            // The reading's fields go beside time, frame and station, not into an object of their
            // own. None of its keys equals one of those, so nothing is overwritten.
            for (auto it = r.begin(); it != r.end(); ++it) {
                o[it.key()] = it.value();
            }
        } else {
            o[QStringLiteral("error")] = problem;
        }
        return jsonLine(o);
    }
    if (format == Format::Csv) {
        // For a frame that could not be read the name is empty and the problem takes the value's
        // place, so the row keeps its four fields.
        return CsvLine(
            {timeText(at), hex, name, reading ? QString::fromStdString(reading->text) : problem});
    }
    QString line = timeText(at) + QStringLiteral("  ");
    line += reading ? name + QLatin1Char('=') + valueWithUnit(*entry, *reading) : problem;
    // The bytes are added in either case, so an unreadable frame can still be examined.
    line += QStringLiteral("  (%1)\n").arg(hex);
    return line;
}

} // namespace kt26::cli
