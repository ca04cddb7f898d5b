// SPDX-License-Identifier: MIT
#pragma once
// kt26ctl record, and the record line and certificate that every apply writes.

#include "cli/run.h"
#include "commission/record.h"

#include <optional>

namespace kt26::cli {

// The record and the certificate of a run must be writable before anything is sent.
[[nodiscard]] std::optional<QString> CheckOutputs(const Options& options);
// Appends the line and writes the certificate; what failed, in words.
[[nodiscard]] std::optional<QString> WriteOutputs(const Options& options,
                                                  const commission::RecordLine& line);

class RecordCommand final : public Run {
    Q_OBJECT

public:
    using Run::Run;
    void start() override;

private:
    void readValues();
    void onValues(const std::vector<client::ValueResult>& values);
};

} // namespace kt26::cli
