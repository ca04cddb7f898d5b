// SPDX-License-Identifier: MIT
#pragma once
// What kt26ctl prints on standard output: an aligned table for people, JSON or CSV for
// machines.

#include "cli/options.h"
#include "client/moduleclient.h"
#include "port/porttable.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <map>
#include <vector>

namespace kt26::cli {

// "no reply", "exception 02 (illegal data address)", "read back 12.5".
QString FailureText(const client::ValueResult& v);
// The failure as one word for scripts: "ok", "no_reply", "exception", "verify_mismatch".
QString FailureCode(client::Failure f);

// One CSV line: a field that holds a comma, a quote or a line break goes in quotes.
QString CsvLine(const QStringList& fields);

// A value for scripts: a number for numbers, the rate and the stop bits, the name for the
// other lists; null where the reading is not a value (a sensor error, an unknown code).
QJsonValue JsonValue(const catalogue::Entry& e, const catalogue::Reading& r);
QJsonValue JsonStoredValue(const catalogue::Entry& e, std::uint16_t stored);
// A read: value, text, raw, unit, status (and scaled); a failed one: value null, status,
// error (and exception).
QJsonObject ResultJson(const client::ValueResult& v);

QString PortsText(const std::map<int, PortEntry>& ports, Format format);
QString ValuesText(const std::vector<client::ValueResult>& values, Format format);
QString SetText(const std::vector<client::ValueResult>& results,
                const std::vector<Assignment>& asked, Format format);
// restart and reset after `tries` tries: done, or with --json also why not.
QString CommandText(catalogue::Command command, const client::ValueResult& v, int tries,
                    Format format);
// One line of watch as a table or JSON (its CSV is client/watchlog's).
QString WatchLine(const QDateTime& at, const std::vector<client::ValueResult>& values,
                  Format format);
// One frame the module sent by itself.
QString ListenHeader(Format format);
QString ListenLine(const QDateTime& at, const QByteArray& frame, Format format);

} // namespace kt26::cli
