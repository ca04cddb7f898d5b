// SPDX-License-Identifier: MIT
#pragma once
// The commissioning commands' results as JSON, one object a line, with the values as
// kt26ctl get --json gives them.

#include "commission/applier.h"
#include "commission/finder.h"
#include "commission/profile.h"
#include "commission/record.h"

#include <QString>
#include <vector>

namespace kt26::cli {

// profile diff: the module's and the profile's value of each name, and whether they differ.
QString DiffJson(std::uint16_t hardwareId, const std::vector<commission::Difference>& differences,
                 const std::vector<client::ValueResult>& read);
// profile save: what was saved, and where.
QString SavedJson(std::uint16_t hardwareId, int count, const QString& file);
// profile apply: one module's outcome; `recordPath` empty where nothing was recorded.
QString ApplyJson(const commission::ApplyReport& report, const QString& recordPath);
// record: the line added to the record, and where.
QString RecordJson(const commission::RecordLine& line, const QString& recordPath);
// find: one module found.
QString HitJson(const commission::FindHit& hit);
// find --csv: the header, then one line a module.
QString HitCsvHeader();
QString HitCsv(const commission::FindHit& hit);

} // namespace kt26::cli
