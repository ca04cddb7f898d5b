// SPDX-License-Identifier: MIT
#include "cli/recordcommand.h"

#include "cli/commissionjson.h"
#include "cli/commissionwords.h"
#include "commission/certificate.h"

#include <QDateTime>

namespace kt26::cli {

namespace {

// Reads a module's values and stores them, with nothing applied, as a line in the record file and,
// where a path is given, as a certificate. start() checks both outputs, opens the connection and
// goes on to readValues(), whose results reach onValues() to be recorded. The check and the
// writing are free functions because applying a profile uses them too; in both, an empty result
// means success and a text is the reason for failure.
std::optional<QString> worded(const std::optional<commission::FileFault>& fault) {
    return fault ? std::optional(FileFaultText(*fault)) : std::nullopt;
}

} // namespace

std::optional<QString> CheckOutputs(const Options& options) {
    // The record file is needed in every run, so it is checked first; the certificate matters only
    // where a path was given.
    if (auto why = commission::RecordFile(options.recordPath).check()) {
        return FileFaultText(*why);
    }
    if (!options.certificate.isEmpty()) {
        return worded(commission::CheckCertificatePath(options.certificate));
    }
    return std::nullopt;
}

std::optional<QString> WriteOutputs(const Options& options, const commission::RecordLine& line) {
    // The record comes before the certificate. If the certificate then fails, the line is already
    // appended and stays, though the caller is told of a failure.
    if (auto why = commission::RecordFile(options.recordPath).append(line)) {
        return FileFaultText(*why);
    }
    if (!options.certificate.isEmpty()) {
        return worded(commission::WriteCertificate(options.certificate, line, options.language));
    }
    return std::nullopt;
}

void RecordCommand::start() {
    if (auto why = CheckOutputs(options())) {
        console().note(QStringLiteral("kt26ctl: ") + *why + QStringLiteral("; nothing was read"));
        finish(ExitCode::Usage);
        return;
    }
    openConnection([this] { readValues(); });
}

void RecordCommand::readValues() {
    if (!connection().open(options().at())) {
        console().note(QStringLiteral("kt26ctl: %1 cannot be opened: %2")
                           .arg(connection().label(), connection().error().detail));
        finish(ExitCode::PortNotOpened);
        return;
    }
    // onValues() takes the first result to be the hardware ID, so it must stay in front of the
    // record's entries.
    std::vector<const catalogue::Entry*> entries{catalogue::Find("hardware_id")};
    const auto values = commission::RecordEntries();
    entries.insert(entries.end(), values.begin(), values.end());
    console().progress(QStringLiteral("reading %1 values").arg(entries.size()));
    commission::ReadProbed(connection().module(), entries,
                           [this](const std::vector<client::ValueResult>& v) { onValues(v); });
}

void RecordCommand::onValues(const std::vector<client::ValueResult>& values) {
    // Only the ID decides whether a module is there. Other values that failed do not stop the run
    // and go into the line as they are.
    if (!values.front().ok()) {
        console().note(QStringLiteral("kt26ctl: no module answers at %1 on %2 (%3); nothing "
                                      "was recorded")
                           .arg(commission::SettingsText(options().at()), connection().label(),
                                IoText(values.front())));
        finish(ExitCode::NoReply);
        return;
    }
    commission::RecordLine line = commission::NewRecordLine(connection().label());
    line.job = options().job;
    line.settings = options().at();
    line.hardwareId = static_cast<std::uint16_t>(values.front().reading->raw);
    // Skips the ID, which has its own field: of 13 results, 12 become values.
    line.values.assign(values.begin() + 1, values.end());
    line.found = line.values; // nothing is written: as found is as left
    line.verify = QStringLiteral("recorded only (nothing applied)");
    line.outcome = commission::Outcome::RecordedOnly;
    if (auto why = WriteOutputs(options(), line)) {
        console().note(QStringLiteral("kt26ctl: ") + *why);
        finish(ExitCode::Usage);
        return;
    }
    console().out(options().json() ? RecordJson(line, options().recordPath)
                                   : QStringLiteral("recorded module %1 in %2")
                                         .arg(commission::HardwareIdText(*line.hardwareId),
                                              options().recordPath));
    finish(ExitCode::Ok);
}

} // namespace kt26::cli
