// SPDX-License-Identifier: MIT
#pragma once
// How a module's commissioning ended, in one word a program can read: the record keeps it
// beside the text, which is written in the language of whoever did the work.

#include <QString>
#include <optional>

namespace kt26::commission {

enum class Outcome {
    Verified,     // every value read back as the profile gives
    NotVerified,  // written, but the read-back did not prove it
    NotApplied,   // stopped before it could have taken
    Interrupted,  // stopped by the operator
    RecordedOnly, // read and recorded, nothing written
};

// "verified", "not_verified", "not_applied", "interrupted", "recorded_only".
QString OutcomeCode(Outcome outcome);
// None for a word that is not one of them (a line an older tool wrote has no such column).
std::optional<Outcome> OutcomeOfCode(const QString& code);

} // namespace kt26::commission
