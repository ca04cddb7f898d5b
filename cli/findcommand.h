// SPDX-License-Identifier: MIT
#pragma once
// kt26ctl find: the ports side by side, then optionally a station sweep where the line
// settings are known.

#include "cli/run.h"
#include "commission/finder.h"

#include <map>

namespace kt26::cli {

class FindCommand final : public Run {
    Q_OBJECT

public:
    using Run::Run;
    void start() override;

private:
    std::vector<commission::PortSearch> portSearches(QStringList& errors);
    void run(std::vector<commission::PortSearch> searches, bool sweep);
    void onProgress(const commission::FindProgress& p);
    void onFound(const commission::FindHit& hit);
    void onFinished(bool sweep);

    std::unique_ptr<commission::Finder> finder_;
    std::map<QString, commission::FindProgress> progress_;
    std::vector<commission::FindHit> lineHits_;
    int found_ = 0;           // printed
    bool missingOnly_ = true; // every port refused is one that is not there now
    QStringList searched_;
    QStringList hitPorts_; // ports a module was printed for
    bool csvHeaderShown_ = false;
    QStringList swept_; // ports whose search is, or has become, the station sweep
};

} // namespace kt26::cli
