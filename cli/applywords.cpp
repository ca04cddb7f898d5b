// SPDX-License-Identifier: MIT
#include "cli/applywords.h"

#include "cli/commissionwords.h"

namespace kt26::cli {

namespace {

using commission::ApplyEnd;
using commission::ApplyFault;
using commission::ApplyPhase;
using commission::ApplyReport;
using commission::LineText;
using commission::SettingsText;

// Puts the outcome of applying a profile to a module into English: ApplyStepText words one step in
// progress, ApplyMessage the final report. ApplyMessage picks a sentence by how the run ended and
// fills it from helpers that word single failures, faults and what had been written so far.
// Nothing here talks to the module or changes the report; which optional fields and entry pointers
// must be set follows from the end, phase or fault kind.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString failureText(const commission::RequestFault& f) {
    QString text = qs(client::FailureName(f.failure));
    if (f.failure == client::Failure::Exception) {
        // The code is shown as two hex digits, so 11 becomes "0b"; a code without a known name
        // stands alone.
        text += QStringLiteral(" %1").arg(f.exceptionCode, 2, 16, QLatin1Char('0'));
        const auto name = client::ExceptionName(f.exceptionCode);
        if (!name.empty()) {
            text += QStringLiteral(" (%1)").arg(qs(name));
        }
    }
    // The value read back is added only if there is one to show.
    if (f.failure == client::Failure::VerifyMismatch && !f.readBack.isEmpty()) {
        text += QStringLiteral(": read back %1").arg(f.readBack);
    }
    return text;
}

QString joinNames(const std::vector<const catalogue::Entry*>& entries) {
    QStringList names;
    for (const catalogue::Entry* e : entries) {
        names << qs(e->name);
    }
    // The word "none" keeps sentences such as "written: none" complete when the list is empty.
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

// The phrase completes the sentence LostText builds for a lost port, so it has to start with
// "while".
QString whileText(ApplyPhase phase) {
    switch (phase) {
    case ApplyPhase::Opening:
        return QStringLiteral("while opening the port");
    case ApplyPhase::Resetting:
        return QStringLiteral("while resetting the line settings");
    case ApplyPhase::Reading:
        return QStringLiteral("while reading the module");
    case ApplyPhase::Writing:
        return QStringLiteral("while writing");
    case ApplyPhase::Restarting:
        return QStringLiteral("while restarting the module");
    case ApplyPhase::Following:
        return QStringLiteral("while looking for the module after its restart");
    case ApplyPhase::ReadingBack:
        return QStringLiteral("while reading every value back");
    }
    return {};
}

QString faultText(const ApplyReport& r, const ApplyFault& f) {
    using K = ApplyFault::Kind;
    // The kind decides which fields of the fault are read. WriteFailed, NotReadBack and
    // ReadBackDiffers dereference f.entry, so it must not be null for them.
    switch (f.kind) {
    case K::RestartUnconfirmed:
        return QStringLiteral("the restart was not confirmed (%1)").arg(failureText(f.request));
    case K::WriteFailed:
        // Both texts go into one arg() call, which replaces the places in a single pass, so a
        // percent sign inside the first text is not taken for a place.
        return QStringLiteral("%1: %2").arg(qs(f.entry->name), failureText(f.request));
    case K::NotOpened:
        return QStringLiteral("%1 cannot be opened at %2").arg(r.port, LineText(f.settings.line));
    case K::NotTaken:
        return QStringLiteral("the module did not take %1 after its restart; it still answers "
                              "at %2")
            .arg(SettingsText(r.target), SettingsText(f.settings));
    case K::AnotherModule:
        // The report's own hardware ID is optional; without one the text after "not" stays empty.
        return QStringLiteral("another module answers now: hardware ID %1, not %2")
            .arg(commission::HardwareIdText(f.hardwareId),
                 r.hardwareId ? commission::HardwareIdText(*r.hardwareId) : QString());
    case K::NotReadBack:
        return QStringLiteral("%1: could not be read back").arg(qs(f.entry->name));
    case K::ReadBackDiffers:
        return QStringLiteral("%1: read back %2, the profile gives %3")
            .arg(qs(f.entry->name), commission::ShownValue(*f.entry, f.found),
                 commission::ShownValue(*f.entry, f.wanted));
    case K::AnswersElsewhere:
        return QStringLiteral("the module answers at %1, not at %2")
            .arg(SettingsText(f.settings), SettingsText(r.target));
    }
    return {};
}

// What was written (and read back), being written and not written, for a report that stops
// half-way.
QStringList doneSoFar(const ApplyReport& r) {
    // The order of the parts matters: the restart part has to come last, because the end of this
    // function may replace it.
    QStringList parts;
    if (!r.sentAnything) {
        parts << QStringLiteral("nothing was written");
    } else {
        parts << QStringLiteral("%1: %2").arg(r.verifyEach ? QStringLiteral("written and read back")
                                                           : QStringLiteral("written"),
                                              joinNames(r.written));
    }
    // A write cut off half-way is listed apart, since the module may or may not have taken the
    // value.
    if (r.beingWritten) {
        parts << QStringLiteral("being written, not known whether taken: %1")
                     .arg(qs(r.beingWritten->name));
    }
    if (!r.notWritten.empty()) {
        parts << QStringLiteral("not written: %1").arg(joinNames(r.notWritten));
    }
    // A restart that was sent takes precedence over waiting line settings, so at most one of these
    // two parts is added.
    if (r.restartSent) {
        parts << QStringLiteral("the restart was sent; where the module answers is not known");
    } else if (r.linesWaiting) {
        parts << QStringLiteral("no restart: line settings written wait for the next one");
    }
    if (r.foundAfterRestart) {
        // Found after its restart: only the proof is missing.
        parts.last() = QStringLiteral("after its restart the module answered at %1")
                           .arg(SettingsText(*r.foundAfterRestart));
    }
    return parts;
}

// Empty when the report holds no current settings, so the caller's sentence then ends without a
// place.
QString settingsNow(const ApplyReport& r) {
    return r.now ? SettingsText(*r.now) : QString();
}

} // namespace

QString ApplyStepText(const commission::ApplyStep& step) {
    switch (step.phase) {
    case ApplyPhase::Opening:
        return QStringLiteral("opening the port");
    case ApplyPhase::Resetting:
        return QStringLiteral("resetting the line settings");
    case ApplyPhase::Reading:
        return QStringLiteral("reading the module at %1").arg(SettingsText(step.at));
    case ApplyPhase::Writing:
        // Only the Writing step reads step.entry, which must not be null there; the steps that
        // name a place read step.at instead.
        return QStringLiteral("writing %1 = %2")
            .arg(qs(step.entry->name), commission::ShownValue(*step.entry, step.value));
    case ApplyPhase::Restarting:
        return QStringLiteral("restarting the module");
    case ApplyPhase::Following:
        return QStringLiteral("looking for the module at %1").arg(SettingsText(step.at));
    case ApplyPhase::ReadingBack:
        return QStringLiteral("reading every value back at %1").arg(SettingsText(step.at));
    }
    return {};
}

QStringList ApplyFaultTexts(const ApplyReport& r) {
    QStringList out;
    // Keeps the order in which the faults were recorded, one text for each.
    for (const ApplyFault& f : r.faults) {
        out << faultText(r, f);
    }
    return out;
}

QString ApplyMessage(const ApplyReport& r) {
    switch (r.end) {
    case ApplyEnd::Done:
        // Done alone does not mean success: the run reached its end, but only verified says that
        // the values were confirmed. Otherwise the faults give the reasons.
        if (r.verified) {
            // Each single arg() fills the lowest place left: with 3 written of 16, %1 becomes 3
            // and %2 becomes 16. The last call then fills %3 and %4 together.
            return QStringLiteral("applied and verified: %1 of %2 values written (%3), every "
                                  "value read back as the profile gives; the module answers at %4")
                .arg(r.written.size())
                .arg(r.profileValues)
                .arg(joinNames(r.written), settingsNow(r));
        }
        return QStringLiteral("NOT VERIFIED: %1; the module answers at %2")
            .arg(ApplyFaultTexts(r).join(QStringLiteral("; ")), settingsNow(r));
    case ApplyEnd::NotOpened:
        // No space stands before %3 because the optional detail brings its own, so an empty detail
        // leaves no gap.
        return QStringLiteral("%1 cannot be opened at %2%3; nothing was sent")
            .arg(r.port, LineText(r.at.line),
                 r.portDetail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(r.portDetail));
    case ApplyEnd::ResetRefused:
        return QStringLiteral("NOT APPLIED: the module refused the reset of its line settings "
                              "(%1)%2; nothing else was written, it still answers at %3")
            .arg(failureText(r.stopFault),
                 r.stopFault.failure == client::Failure::Exception
                     ? QStringLiteral(": it takes it only in its first 2 s after power-up")
                     : QString(),
                 SettingsText(r.at));
    case ApplyEnd::NotReopened:
        return QStringLiteral("%1 cannot be opened at %2 after the reset")
            .arg(r.port, LineText(r.at.line));
    case ApplyEnd::ReadFailed:
        // A read failure must name its entry: stopEntry is dereferenced unchecked.
        return QStringLiteral("%1 could not be read at %2: %3; nothing was written")
            .arg(qs(r.stopEntry->name), SettingsText(r.at), failureText(r.stopFault));
    case ApplyEnd::LineFixed:
        // fixedLine is placed after "but", so it has to read as a clause of its own.
        return QStringLiteral("NOT APPLIED: after its restart the module would answer at %1, "
                              "but %2; nothing was written")
            .arg(LineText(r.target.line), r.fixedLine);
    case ApplyEnd::Lost: {
        QString where = SettingsText(r.target);
        if (!commission::SameSettings(r.target, r.answeredAt)) {
            where += QStringLiteral(" (new) nor at ") + SettingsText(r.answeredAt) +
                     QStringLiteral(" (old)");
        }
        return QStringLiteral("NOT APPLIED: after its restart the module answers neither at %1; "
                              "written before the restart: %2")
            .arg(where, joinNames(r.written));
    }
    case ApplyEnd::NoAnswer: {
        // The reasons are put in the order of events: the unconfirmed restart first, then the
        // recorded faults, and last that the module no longer answers.
        QStringList why = ApplyFaultTexts(r);
        if (r.restartNote) {
            why.prepend(QStringLiteral("the restart was not confirmed (%1)")
                            .arg(failureText(*r.restartNote)));
        }
        why << QStringLiteral("the module no longer answers at %1").arg(SettingsText(r.at));
        return QStringLiteral("NOT APPLIED: %1; written: %2")
            .arg(why.join(QStringLiteral("; ")), joinNames(r.written));
    }
    case ApplyEnd::BackNotOpened:
        return QStringLiteral("%1 cannot be opened at %2").arg(r.port, LineText(r.at.line));
    case ApplyEnd::PortLost:
        return QStringLiteral("%1: %2; %3")
            .arg(r.readingBack ? QStringLiteral("NOT VERIFIED") : QStringLiteral("NOT APPLIED"),
                 LostText(r.loss, whileText(r.phase)), doneSoFar(r).join(QStringLiteral("; ")));
    case ApplyEnd::Interrupted:
        return QStringLiteral("INTERRUPTED: ") + doneSoFar(r).join(QStringLiteral("; "));
    }
    return {};
}

QString ApplyVerifyText(const ApplyReport& r) {
    // Anything short of verified gives the full message, so the reason is not lost.
    return r.verified ? QStringLiteral("verified") : ApplyMessage(r);
}

} // namespace kt26::cli
