// SPDX-License-Identifier: MIT
#pragma once
// kt26ctl profile save|diff|apply, and apply --repeat for a bench line of modules.

#include "cli/run.h"
#include "commission/applier.h"
#include "commission/presence.h"
#include "commission/profile.h"

namespace kt26::cli {

// Runs save, diff or apply, and keeps between callbacks the loaded profile and what a repeat
// carries from one module to the next.
class ProfileCommand final : public Run {
    Q_OBJECT

public:
    using Run::Run;
    void start() override;
    void interrupt() override;

private:
    bool fixedLineAllows();
    bool openAtStart();
    void save();
    void diff();
    void applyOne();
    void onApplied(const commission::ApplyReport& report);
    void waitForNext();

    std::optional<commission::Profile> profile_;
    std::unique_ptr<commission::Applier> applier_;
    bool interrupted_ = false;
    std::unique_ptr<commission::Presence> presence_;
    // Hardware ID in the latest report; empty if that had none.
    std::optional<std::uint16_t> lastId_;
    // Latest code other than Ok; a repeat ends with it.
    ExitCode worst_ = ExitCode::Ok;
    int modules_ = 0;
};

} // namespace kt26::cli
