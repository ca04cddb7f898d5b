// SPDX-License-Identifier: MIT
#include "cli/profilecommand.h"

#include "cli/applywords.h"
#include "cli/commissionjson.h"
#include "cli/commissionwords.h"
#include "cli/recordcommand.h"
#include "commission/record.h"
#include "port/networkport.h"

#include <QCoreApplication>
#include <QDateTime>

namespace kt26::cli {

namespace {

// Saves a module's values to a profile file, compares a module with a profile, or applies a
// profile to one module or, with repeat, to a series. start() settles what needs no port, then
// openConnection() calls back into the chosen operation. Applying is driven by signals: applyOne()
// starts an Applier, onApplied() records its report, and on a repeat a Presence waits for that
// module to go and the next to arrive, which calls applyOne() again. profile_ must be loaded
// before diff() or applyOne() runs, as both dereference it without a check.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The order decides the code: a verified report is Ok whatever else it holds, and one without
// `now` is NoReply even if an exception stopped it. A report that stopped for no failure and still
// is not verified gives VerifyMismatch, so it cannot pass as Ok.
ExitCode exitOf(const commission::ApplyReport& r) {
    if (r.verified) {
        return ExitCode::Ok;
    }
    if (!r.now) {
        return ExitCode::NoReply;
    }
    if (r.stoppedBy == client::Failure::Exception) {
        return ExitCode::Exception;
    }
    return r.stoppedBy == client::Failure::None || r.stoppedBy == client::Failure::VerifyMismatch
               ? ExitCode::VerifyMismatch
               : ExitCode::NoReply;
}

} // namespace

void ProfileCommand::start() {
    using C = Command;
    // Save creates the file, so only the other commands load one. Loading comes before
    // openConnection(), which is what makes "nothing was sent" true for a bad profile.
    if (options().command != C::ProfileSave) {
        const commission::LoadedProfile loaded =
            commission::LoadProfile(options().file, options().allowCommands);
        if (!loaded.profile) {
            console().note(QStringLiteral("kt26ctl: ") + ProfileFaultText(loaded.fault) +
                           QStringLiteral("; nothing was sent"));
            finish(ExitCode::Usage);
            return;
        }
        profile_ = loaded.profile;
    }
    if (options().command == C::ProfileApply) {
        // Found out now, because once the module is written it is too late to learn that the
        // result cannot be recorded.
        if (auto why = CheckOutputs(options())) {
            console().note(QStringLiteral("kt26ctl: ") + *why +
                           QStringLiteral("; nothing was sent"));
            finish(ExitCode::Usage);
            return;
        }
    }
    // fixedLineAllows() has already given the message and called finish() when it returns false.
    if (options().command == C::ProfileApply && !fixedLineAllows()) {
        return;
    }
    // For a serial port this runs inside the call; for a network port it can run later from the
    // event loop, so nothing may follow that counts on it being done.
    openConnection([this] {
        switch (options().command) {
        case C::ProfileSave:
            save();
            break;
        case C::ProfileDiff:
            diff();
            break;
        default:
            applyOne();
            break;
        }
    });
}

// A profile that changes the line settings cannot be applied where they are the server's.
bool ProfileCommand::fixedLineAllows() {
    // Only the port's description is wanted here: the factory in it is not called, so nothing is
    // opened. A port that does not exist comes back with an empty serverLine, passes this check
    // and is reported by openConnection().
    const Port port = portOf(options().port, options().adapter);
    const auto line = commission::LineChangeOf(*profile_, options().line);
    if (port.serverLine.isEmpty() || !line) {
        return true;
    }
    console().note(QStringLiteral("kt26ctl: the profile changes the line settings to %1, but "
                                  "those of %2 are the server's: change them on the server; "
                                  "nothing was sent")
                       .arg(commission::LineText(*line), port.serverLine));
    finish(ExitCode::Usage);
    return false;
}

// On false the run has already been ended with its message, so callers just return.
bool ProfileCommand::openAtStart() {
    if (connection().open(options().at())) {
        return true;
    }
    console().note(QStringLiteral("kt26ctl: %1 cannot be opened at %2: %3")
                       .arg(connection().label(), commission::LineText(options().line),
                            connection().error().detail));
    finish(ExitCode::PortNotOpened);
    return false;
}

void ProfileCommand::save() {
    if (!openAtStart()) {
        return;
    }
    // The hardware ID goes in front of the profile's own entries, so the callback finds it at
    // r.front() for the file's comment and the final message.
    auto entries = commission::ProfileEntries();
    entries.insert(entries.begin(), catalogue::Find("hardware_id"));
    commission::ReadProbed(
        connection().module(), entries, [this](const std::vector<client::ValueResult>& r) {
            // All or nothing: the first value that failed ends the run before a file is written.
            // Past this loop every result is ok, which the later use of r.front().reading relies
            // on.
            for (const client::ValueResult& v : r) {
                if (!v.ok()) {
                    console().note(QStringLiteral("kt26ctl: %1 could not be read at %2: %3; no "
                                                  "profile was written")
                                       .arg(qs(v.entry->name),
                                            commission::SettingsText(options().at()), IoText(v)));
                    finish(ExitCode::NoReply);
                    return;
                }
            }
            const auto made =
                commission::ProfileOfReadings(r, QCoreApplication::applicationVersion());
            commission::Profile p = *made.profile;
            p.job = options().job;
            p.comments << QStringLiteral("read from module %1 on %2 at %3, %4")
                              .arg(
                                  commission::HardwareIdText(std::uint16_t(r.front().reading->raw)),
                                  connection().label(), commission::SettingsText(options().at()),
                                  commission::TimeText(QDateTime::currentDateTime()));
            // A file that cannot be written ends in Usage, as one that cannot be loaded does in
            // start(), and not in a code about the module.
            if (auto why = commission::SaveProfile(options().file, p)) {
                console().note(QStringLiteral("kt26ctl: ") + FileFaultText(*why));
                finish(ExitCode::Usage);
                return;
            }
            console().out(options().json() ? SavedJson(std::uint16_t(r.front().reading->raw),
                                                       int(p.values.size()), options().file)
                                           : QStringLiteral("saved %1 values of module %2 to %3")
                                                 .arg(p.values.size())
                                                 .arg(commission::HardwareIdText(
                                                          std::uint16_t(r.front().reading->raw)),
                                                      options().file));
            finish(ExitCode::Ok);
        });
}

void ProfileCommand::diff() {
    if (!openAtStart()) {
        return;
    }
    // The ID is read first as a test that a module is there, followed by just the entries the
    // profile names.
    std::vector<const catalogue::Entry*> entries{catalogue::Find("hardware_id")};
    for (const commission::ProfileValue& v : profile_->values) {
        entries.push_back(v.entry);
    }
    commission::ReadProbed(
        connection().module(), entries, [this](std::vector<client::ValueResult> r) {
            // Only a failed ID ends the comparison. Other values that fail are still listed, with
            // their failure in the module column.
            if (!r.front().ok()) {
                console().note(QStringLiteral("kt26ctl: no module answers at %1 on %2 (%3)")
                                   .arg(commission::SettingsText(options().at()),
                                        connection().label(), IoText(r.front())));
                finish(ExitCode::NoReply);
                return;
            }
            const auto id = std::uint16_t(r.front().reading->raw);
            // The ID has to be taken out before comparing, and only after its value was copied.
            // With a profile of 10 values, 11 are read and 10 remain, so the summary can say "3 of
            // 10 values differ".
            r.erase(r.begin());
            int differing = 0;
            const std::vector<commission::Difference> differences =
                commission::Compare(*profile_, r);
            if (options().json()) {
                console().out(DiffJson(id, differences, r));
            } else {
                console().out(
                    QStringLiteral("%1 %2 %3").arg("value", -20).arg("module", -12).arg("profile"));
            }
            for (const commission::Difference& d : differences) {
                // Later assignments win: a value from the module replaces the failure text, which
                // replaces the plain "(unread)".
                QString module = QStringLiteral("(unread)");
                for (const client::ValueResult& v : r) {
                    if (v.entry == d.entry && !v.ok()) {
                        module = QStringLiteral("(%1)").arg(IoText(v));
                    }
                }
                if (d.module) {
                    module = commission::ShownValue(*d.entry, *d.module);
                }
                // Counted before the JSON branch skips the rest, because the exit code needs the
                // number in both formats.
                differing += d.differs() ? 1 : 0;
                if (options().json()) {
                    continue;
                }
                // The widths of -20 and -12 pad on the right and must match those of the heading
                // above.
                console().out(QStringLiteral("%1 %2 %3%4")
                                  .arg(qs(d.entry->name), -20)
                                  .arg(module, -12)
                                  .arg(commission::ShownValue(*d.entry, d.wanted),
                                       d.differs() ? QStringLiteral("   differs") : QString()));
            }
            if (!options().json()) {
                console().out(
                    differing == 0
                        ? QStringLiteral("the module has every value of the profile")
                        : QStringLiteral("%1 of %2 values differ").arg(differing).arg(r.size()));
            }
            const bool unread =
                std::any_of(r.begin(), r.end(), [](const auto& v) { return !v.ok(); });
            // An unread value outranks a difference: with one unread and three differing the code
            // is NoReply, since the comparison is incomplete.
            finish(unread ? ExitCode::NoReply
                          : (differing == 0 ? ExitCode::Ok : ExitCode::VerifyMismatch));
        });
}

void ProfileCommand::applyOne() {
    commission::ApplyOptions ao;
    ao.verify = options().verify;
    // Assigning over the pointer would delete the previous Applier at once, so ownership is given
    // up first and the event loop deletes it later.
    if (applier_) {
        applier_.release()->deleteLater(); // its finished() may still be on the stack
    }
    applier_ = std::make_unique<commission::Applier>(connection(), *profile_, ao);
    connect(applier_.get(), &commission::Applier::step, this,
            [this](const commission::ApplyStep& s) { console().progress(ApplyStepText(s)); });
    // Connected before start(), so that a report given while start() is still running is not lost.
    connect(applier_.get(), &commission::Applier::finished, this, &ProfileCommand::onApplied);
    applier_->start(options().at());
}

// In the middle of an apply, the applier stops and its report is recorded as any other,
// saying "INTERRUPTED" and what was written; between modules there is nothing to record.
void ProfileCommand::interrupt() {
    // The first interrupt lets the applier finish its report, and onApplied() then ends the run. A
    // second one finds interrupted_ set and goes to Run::interrupt(), which ends without waiting
    // for that report.
    if (applier_ && applier_->running() && !interrupted_) {
        interrupted_ = true;
        applier_->interrupt();
        return;
    }
    Run::interrupt();
}

void ProfileCommand::onApplied(const commission::ApplyReport& r) {
    ++modules_;
    const QString who =
        r.hardwareId ? commission::HardwareIdText(*r.hardwareId) : QStringLiteral("(unknown)");
    if (!options().json()) {
        console().out(QStringLiteral("module %1: %2").arg(who, ApplyMessage(r)));
    }
    const ExitCode code = exitOf(r);
    // A later good module does not clear an earlier failure; a later failure replaces it.
    if (code != ExitCode::Ok) {
        worst_ = code;
    }
    // Without a hardware ID the line could not say which module it is about, so neither record nor
    // certificate is written and the JSON gets an empty path.
    if (r.hardwareId) {
        commission::RecordLine line = commission::NewRecordLine(connection().label());
        commission::TakeProfile(line, options().file, *profile_, options().job);
        // Where the module's present settings are not known, the ones the apply started from are
        // recorded.
        line.settings = r.now.value_or(r.start);
        line.hardwareId = r.hardwareId;
        line.values = r.finalValues;
        line.found = r.foundValues;
        line.verify = ApplyVerifyText(r);
        line.outcome = r.outcome();
        // A copy for this module alone: the name is built from the user's path each time, so the
        // IDs of earlier modules do not pile up in it.
        Options out = options();
        // The insertion point counts back over a four-character ending: "m.pdf" has 5 characters,
        // so "-0x1234" goes in at index 1.
        if (options().repeat && !out.certificate.isEmpty()) {
            // One certificate per module: m.pdf becomes m-0x1234.pdf.
            out.certificate.insert(out.certificate.size() - 4, QLatin1Char('-') + who);
        }
        // Ends a repeat too, so no further module is written after one whose result could not be
        // stored.
        if (auto why = WriteOutputs(out, line)) {
            console().note(QStringLiteral("kt26ctl: ") + *why);
            finish(ExitCode::Usage);
            return;
        }
        if (!options().json()) {
            console().out(QStringLiteral("recorded in %1").arg(options().recordPath));
        }
    }
    if (options().json()) {
        console().out(ApplyJson(r, r.hardwareId ? options().recordPath : QString()));
    }
    lastId_ = r.hardwareId;
    // Checked only after the outputs are written, so an interrupted apply leaves its record line
    // before the run ends.
    if (interrupted_) {
        finish(ExitCode::Interrupted);
        return;
    }
    // Without a count a repeat goes on until it is interrupted or an output fails. With a count of
    // 3, modules 1 and 2 go on to the wait and the third ends the run.
    if (!options().repeat || (options().count && modules_ >= *options().count)) {
        finish(options().repeat ? worst_ : code);
        return;
    }
    if (!options().json()) {
        console().out(QStringLiteral("next module"));
    }
    // Replacing the previous Presence also drops its signal connections, so each event is handled
    // once.
    presence_ = std::make_unique<commission::Presence>(connection());
    connect(presence_.get(), &commission::Presence::gone, this, &ProfileCommand::waitForNext);
    // The loss only gets a note; as finish() is not called, the wait goes on.
    connect(presence_.get(), &commission::Presence::connectionLost, this,
            [this](const commission::PortLoss& loss) {
                console().note(QStringLiteral("kt26ctl: %1; connecting again until the next "
                                              "module answers (%2 s a try at most)")
                                   .arg(LostText(loss))
                                   .arg(NetworkPort::kConnectTimeoutMs / 1000));
            });
    // Stopped first because the Presence and the Applier work on the same connection.
    connect(presence_.get(), &commission::Presence::arrived, this, [this] {
        presence_->stop();
        applyOne();
    });
    // The apply may have changed the module's settings, so its leaving is watched for where it
    // answers now, not at options().at().
    presence_->waitGone(r.now.value_or(r.start));
    console().progress(QStringLiteral("unplug module %1").arg(who));
}

void ProfileCommand::waitForNext() {
    console().progress(QStringLiteral("waiting for the next module on %1 at %2")
                           .arg(connection().label(), commission::SettingsText(options().at())));
    // The next module is looked for at the options' settings again, not at those the last one was
    // left with. lastId_ goes along and is empty if the last module's ID was never read.
    presence_->waitNew(options().at(), lastId_);
}

} // namespace kt26::cli
