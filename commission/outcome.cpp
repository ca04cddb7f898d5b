// SPDX-License-Identifier: MIT
#include "commission/outcome.h"

#include <array>
#include <utility>

namespace kt26::commission {

namespace {

// Maps each commissioning outcome to its fixed word and back through one table, searched from the
// top in both directions. An enumerator without a row would give an empty text, so a new outcome
// needs a row and a larger array size.
constexpr std::array<std::pair<Outcome, const char*>, 5> kCodes{{
    {Outcome::Verified, "verified"},
    {Outcome::NotVerified, "not_verified"},
    {Outcome::NotApplied, "not_applied"},
    {Outcome::Interrupted, "interrupted"},
    {Outcome::RecordedOnly, "recorded_only"},
}};

} // namespace

QString OutcomeCode(Outcome outcome) {
    for (const auto& [o, code] : kCodes) {
        if (o == outcome) {
            return QString::fromLatin1(code);
        }
    }
    return {};
}

std::optional<Outcome> OutcomeOfCode(const QString& code) {
    for (const auto& [o, word] : kCodes) {
        if (code == QLatin1String(word)) {
            return o;
        }
    }
    return std::nullopt;
}

} // namespace kt26::commission
