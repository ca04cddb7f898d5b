// SPDX-License-Identifier: MIT
#pragma once
// What kt26ctl prints on standard output: an aligned table for people, JSON or CSV for
// machines.

#include "cli/options.h"
#include "client/moduleclient.h"
#include "link/porttable.h"

#include <QDateTime>
#include <QString>
#include <map>
#include <vector>

namespace kt26::cli {

// "no reply", "exception 02 (illegal data address)", "read back 12.5".
QString FailureText(const client::ValueResult& v);

QString PortsText(const std::map<int, PortEntry>& ports, Format format);
QString ValuesText(const std::vector<client::ValueResult>& values, Format format);
QString SetText(const std::vector<client::ValueResult>& results,
                const std::vector<Assignment>& asked, Format format);
// One line of watch; with CSV the header comes before the first.
QString WatchHeader(const std::vector<const catalogue::Entry*>& names, Format format);
QString WatchLine(const QDateTime& at, const std::vector<client::ValueResult>& values,
                  Format format);
// One frame the module sent by itself.
QString ListenHeader(Format format);
QString ListenLine(const QDateTime& at, const QByteArray& frame, Format format);

} // namespace kt26::cli
