// SPDX-License-Identifier: MIT
#include "commission/applier.h"

#include "commission/record.h"

#include <algorithm>
#include <iterator>

namespace kt26::commission {

namespace {

// Brings a module to the values of a profile as a chain of callbacks: an optional reset, reads,
// the writes that are needed, an optional restart with a search for the module, and a read-back.
// Each step starts the next from its answer, so only one request is under way at a time. inUse_
// holds the settings the module answered at before a restart, and target_ those expected after it.
// Steps collect their results in report_, and every end goes through finish(), which emits a copy.
// An interrupt or a lost port ends the chain early with a note of how far it got.
const catalogue::Entry& entry(std::string_view name) {
    return *catalogue::Find(name);
}

// Line settings go out in this order, the station address last of all: until the restart
// the module answers at its old settings, so each of them can still be read back.
int lineRank(const catalogue::Entry& e) {
    static constexpr std::array<std::string_view, 4> kOrder{"baud_rate", "parity", "stop_bits",
                                                            "station_address"};
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        if (e.name == kOrder[i]) {
            return int(i) + 1;
        }
    }
    // Zero puts all other entries ahead of the line settings.
    return 0;
}

std::optional<std::uint16_t> valueOf(const std::vector<client::ValueResult>& readings,
                                     std::string_view name) {
    for (const client::ValueResult& r : readings) {
        if (r.entry->name == name && r.ok()) {
            return static_cast<std::uint16_t>(r.reading->raw);
        }
    }
    return std::nullopt;
}

} // namespace

// The read-back text is filled in only for a verify mismatch, where the request itself worked and
// the value that came back is what needs showing.
RequestFault RequestFault::of(const client::ValueResult& v) {
    RequestFault f;
    f.failure = v.io.failure;
    f.exceptionCode = v.io.exceptionCode;
    if (v.io.failure == client::Failure::VerifyMismatch && v.reading) {
        f.readBack = QString::fromStdString(v.reading->text);
    }
    return f;
}

Outcome ApplyReport::outcome() const {
    switch (end) {
    case ApplyEnd::Done:
        return verified ? Outcome::Verified : Outcome::NotVerified;
    case ApplyEnd::Interrupted:
        return Outcome::Interrupted;
    case ApplyEnd::BackNotOpened:
    case ApplyEnd::PortLost:
        // Once the read-back has begun without a fault, everything was written and only the proof
        // is missing, so the result is NotVerified. Before that, or after a failed write, it is
        // NotApplied.
        return readingBack ? Outcome::NotVerified : Outcome::NotApplied;
    default:
        return Outcome::NotApplied;
    }
}

Applier::Applier(Connection& connection, Profile profile, ApplyOptions options, QObject* parent)
    : QObject(parent), connection_(connection), profile_(std::move(profile)), options_(options) {}

Applier::~Applier() = default;

std::vector<Difference> Applier::Plan(const std::vector<Difference>& before) {
    std::vector<Difference> out;
    for (const Difference& d : before) {
        if (d.differs()) {
            out.push_back(d);
        }
    }
    // The sort must be stable, as entries of equal rank keep their order from the comparison.
    // Parity, an entry outside the list, then baud_rate come out as that entry, baud_rate, parity.
    std::stable_sort(out.begin(), out.end(), [](const Difference& a, const Difference& b) {
        return lineRank(*a.entry) < lineRank(*b.entry);
    });
    return out;
}

void Applier::later(std::function<void()> f, std::int64_t delayUs) {
    pending_ = connection_.clock().callAfter(delayUs, std::move(f));
}

void Applier::start(const ModuleSettings& at) {
    report_ = {};
    running_ = true;
    interrupted_ = false;
    writing_.reset();
    restartSent_ = false;
    readingBack_ = false;
    restartNote_.reset();
    report_.port = connection_.label();
    report_.verifyEach = options_.verify;
    report_.profileValues = profile_.values.size();
    report_.start = at;
    inUse_ = at;
    later([this] {
        if (!connection_.open(inUse_)) {
            report_.at = inUse_;
            report_.portDetail = connection_.error().detail;
            finish(ApplyEnd::NotOpened);
            return;
        }
        if (profile_.reset) {
            sendReset();
        } else {
            readBefore();
        }
    });
}

void Applier::begin(ApplyPhase phase, const ModuleSettings& at, const catalogue::Entry* entry,
                    std::uint16_t value) {
    // Stored before the signal, so that a report finished later names the last step begun.
    report_.phase = phase;
    emit step({phase, at, entry, value});
}

void Applier::sendReset() {
    if (interrupted_) {
        return;
    }
    begin(ApplyPhase::Resetting);
    // Set before the command goes out: it may reach the module even if no answer comes back.
    report_.sentAnything = true;
    connection_.module().command(catalogue::Command::Reset, [this](const client::ValueResult& v) {
        if (!v.ok() && stopIfPortLost()) {
            return;
        }
        if (!v.ok()) {
            report_.stoppedBy = v.io.failure;
            report_.stopFault = RequestFault::of(v);
            report_.now = inUse_;
            report_.at = inUse_;
            finish(ApplyEnd::ResetRefused);
            return;
        }
        // The reset is used at once: station 1, 9600 8N1.
        later([this] {
            // From here on the factory settings count as the ones in use, so the reads, the
            // comparison with the target and the fallback after a restart all start from them, not
            // from the settings given to start().
            inUse_ = FactorySettings();
            if (!connection_.open(inUse_)) {
                report_.at = inUse_;
                finish(ApplyEnd::NotReopened);
                return;
            }
            readBefore();
        });
    });
}

void Applier::readBefore() {
    if (interrupted_) {
        return;
    }
    begin(ApplyPhase::Reading, inUse_);
    beforeEntries_ = {&entry("hardware_id")};
    for (const catalogue::Entry* e : ProfileEntries()) {
        beforeEntries_.push_back(e);
    }
    beforeReadings_.clear();
    readBeforeNext();
}

// These reads only decide what is written, and the read-back at the end proves every value:
// so no settle time is watched after the last of them, as a batch whose values are shown
// does. The first that fails stops them, as it stops the apply.
void Applier::readBeforeNext() {
    if (interrupted_) {
        return;
    }
    const bool failed = !beforeReadings_.empty() && !beforeReadings_.back().ok();
    // The number of readings is also the index of the next entry: with two readings in,
    // beforeEntries_[2] is asked next. After a failure the shorter list goes to onBefore, which
    // finds the failed reading in it.
    if (failed || beforeReadings_.size() == beforeEntries_.size()) {
        onBefore(beforeReadings_);
        return;
    }
    const catalogue::Entry& next = *beforeEntries_[beforeReadings_.size()];
    connection_.module().read(next, std::nullopt, [this](const client::ValueResult& v) {
        beforeReadings_.push_back(v);
        readBeforeNext();
    });
}

// The settings expected after a restart: the profile's value where it has one, otherwise what the
// module's register holds. A profile that sets only baud_rate therefore keeps the parity read from
// the module. Codes that make no line fall back to the line in use.
ModuleSettings Applier::targetOf(const std::vector<client::ValueResult>& readings) const {
    const auto wanted = [&](std::string_view name) -> std::uint16_t {
        if (const ProfileValue* v = profile_.find(name)) {
            return v->value;
        }
        return valueOf(readings, name).value_or(0);
    };
    ModuleSettings t;
    t.station = static_cast<std::uint8_t>(wanted("station_address"));
    t.line = LineOfCodes(wanted("baud_rate"), wanted("parity"), wanted("stop_bits"))
                 .value_or(inUse_.line);
    return t;
}

void Applier::onBefore(const std::vector<client::ValueResult>& readings) {
    // The port is tested before the readings, so a lost port is reported as such and not as a
    // failed read.
    if (interrupted_ || stopIfPortLost()) {
        return;
    }
    for (const client::ValueResult& r : readings) {
        noteAnswer(r);
        if (!r.ok()) {
            report_.stoppedBy = r.io.failure;
            report_.stopEntry = r.entry;
            report_.stopFault = RequestFault::of(r);
            report_.now = inUse_;
            report_.at = inUse_;
            finish(ApplyEnd::ReadFailed);
            return;
        }
    }
    report_.hardwareId = valueOf(readings, "hardware_id");
    for (const client::ValueResult& r : readings) {
        if (r.entry->name != "hardware_id") {
            report_.foundValues.push_back(r);
        }
    }
    report_.before = Compare(profile_, readings);
    plan_ = Plan(report_.before);
    target_ = targetOf(readings);
    // Either the profile asks for a restart, or a line entry is about to be written and takes
    // effect only with one.
    needsRestart_ =
        profile_.restart || std::any_of(plan_.begin(), plan_.end(),
                                        [](const Difference& d) { return IsLineEntry(*d.entry); });
    if (!needsRestart_) {
        // Without a restart the module stays where it is, whatever its registers hold.
        target_ = inUse_;
    }
    // With a fixed line the port could not follow the module to another baud rate, parity or stop
    // size, so the run ends here, before the first write. A new station address alone passes,
    // since only the line is compared.
    if (needsRestart_ && !connection_.fixedLine().isEmpty() &&
        !SameLine(target_.line, inUse_.line)) {
        // Its registers hold other line settings than it answers at, which the port keeps.
        report_.now = inUse_;
        report_.target = target_;
        report_.fixedLine = connection_.fixedLine();
        finish(ApplyEnd::LineFixed);
        return;
    }
    writeNext(0);
}

void Applier::writeNext(std::size_t i) {
    if (interrupted_) {
        return;
    }
    // An empty plan gets here at once: a profile that already matches is still read back, and
    // restarted first if it asks for that.
    if (i >= plan_.size()) {
        if (needsRestart_) {
            restart();
        } else {
            readFinal();
        }
        return;
    }
    const Difference& d = plan_[i];
    begin(ApplyPhase::Writing, inUse_, d.entry, d.wanted);
    report_.sentAnything = true;
    // Marks this write as sent but unanswered, so a run that ends now can report the entry as
    // being written, neither done nor untouched.
    writing_ = i;
    connection_.module().write(*d.entry, d.wanted, options_.verify,
                               [this, i](const client::ValueResult& v) {
                                   // These tests come before writing_ is cleared: stopIfPortLost
                                   // reports the entry whose write was cut off and needs the mark
                                   // still set.
                                   if (interrupted_ || (!v.ok() && stopIfPortLost())) {
                                       return;
                                   }
                                   writing_.reset();
                                   noteAnswer(v);
                                   if (!v.ok()) {
                                       report_.stoppedBy = v.io.failure;
                                       ApplyFault f;
                                       f.kind = ApplyFault::Kind::WriteFailed;
                                       f.entry = plan_[i].entry;
                                       f.request = RequestFault::of(v);
                                       report_.faults.push_back(f);
                                       // Nothing is restarted: the module keeps its settings.
                                       target_ = inUse_;
                                       needsRestart_ = false;
                                       // The fault recorded above keeps verified false in onFinal,
                                       // even if every value then reads back as wanted.
                                       readFinal();
                                       return;
                                   }
                                   // Entries are added in plan order, so the size of this list is
                                   // the index of the first entry not yet written. noteProgress
                                   // relies on that.
                                   report_.written.push_back(plan_[i].entry);
                                   writeNext(i + 1);
                               });
}

void Applier::restart() {
    begin(ApplyPhase::Restarting);
    restartSent_ = true;
    connection_.module().command(catalogue::Command::Restart, [this](const client::ValueResult& v) {
        if (interrupted_ || (!v.ok() && stopIfPortLost())) {
            return;
        }
        // A module may restart before its echo is out; the follow shows where it is.
        if (!v.ok()) {
            restartNote_ = RequestFault::of(v);
        }
        // The time for the search runs from the end of the restart command, whether it was
        // answered or failed, not from when it was sent.
        const std::int64_t deadline = connection_.clock().nowUs() + options_.followUs;
        later([this, deadline] { follow(target_, false, deadline); });
    });
}

// A module that took longer than a short look to answer before its restart is looked for
// with the patience it needed: else each look would meet the answer to the one before. Set
// on each look alone: the reads that prove the values keep the connection's own.
client::Patience Applier::lookPatience() const {
    // With a slowest answer of 200 ms including its margin, a look allowance of 100 ms and a round
    // trip of 5 ms, a look waits 205 ms.
    return {0, std::max(options_.lookAllowanceUs, slowestAnswerUs_) + connection_.roundTripUs()};
}

void Applier::follow(const ModuleSettings& at, bool fallback, std::int64_t deadlineUs) {
    if (interrupted_) {
        return;
    }
    begin(ApplyPhase::Following, at);
    if (stopIfPortLost()) {
        return;
    }
    // Repeated looks at the same settings keep the open connection. It is opened again only for
    // the first look at other settings or when it has closed.
    if (!connection_.isOpen() || !SameSettings(connection_.settings(), at)) {
        if (!connection_.open(at)) {
            if (stopIfPortLost()) {
                return;
            }
            // If the port will not open at the target there is nothing to poll, so the search goes
            // straight to the old settings with a full new period. With fallback set, the second
            // failure ends the run, so this cannot go round in circles.
            ApplyFault f;
            f.kind = ApplyFault::Kind::NotOpened;
            f.settings = at;
            report_.faults.push_back(f);
            if (fallback) {
                lost();
            } else {
                follow(inUse_, true, connection_.clock().nowUs() + options_.followUs);
            }
            return;
        }
    }
    connection_.module().read(
        entry("station_address"), std::nullopt,
        [this, at, fallback, deadlineUs](const client::ValueResult& v) {
            onFollowAnswer(v, at, fallback, deadlineUs);
        },
        lookPatience());
}

void Applier::onFollowAnswer(const client::ValueResult& v, const ModuleSettings& at, bool fallback,
                             std::int64_t deadlineUs) {
    if (interrupted_ || (!v.ok() && stopIfPortLost())) {
        return;
    }
    if (v.ok()) {
        report_.now = at;
        // The station address just read is kept, and readFinal uses it instead of asking again.
        found_ = v;
        // An answer at the old settings means the module did not take the new ones. The fault
        // keeps the result from being verified, while the read-back still shows what the registers
        // hold.
        if (fallback) {
            ApplyFault f;
            f.kind = ApplyFault::Kind::NotTaken;
            f.settings = at;
            report_.target = target_;
            report_.faults.push_back(f);
        }
        readFinal();
        return;
    }
    const std::int64_t now = connection_.clock().nowUs();
    // Another look is made only if its pause ends before the deadline. With a pause of 500 ms and
    // a deadline at 1200 ms, a miss at 600 ms is followed by another look, a miss at 800 ms is
    // not.
    if (now + options_.pollPauseUs < deadlineUs) {
        later([this, at, fallback, deadlineUs] { follow(at, fallback, deadlineUs); },
              options_.pollPauseUs);
        return;
    }
    // When the target equals the settings in use, the fallback would repeat the same search, so
    // the module is given up at once.
    if (!fallback && !SameSettings(at, inUse_)) {
        later([this] { follow(inUse_, true, connection_.clock().nowUs() + options_.followUs); });
        return;
    }
    lost();
}

// The slowest single try seen so far, plus a margin: what a look must wait for at least.
void Applier::noteAnswer(const client::ValueResult& v) {
    constexpr std::int64_t kMarginUs = 20'000;
    // Answered at the first try: once, or twice where the second request proved the answer.
    if (v.io.ok() && v.io.attempts == (v.io.proven ? 2 : 1)) {
        // Only ever grows: an answer after 150 ms raises it to 170 ms, and a quicker one later
        // leaves it there. The reads before the writes and the writes themselves feed it, so it is
        // ready when the search begins.
        slowestAnswerUs_ = std::max(slowestAnswerUs_, v.io.answerUs + kMarginUs);
    }
}

void Applier::lost() {
    if (interrupted_) {
        return;
    }
    // No settings are known to work any more, so now is emptied, and the report names the target
    // and the last settings that answered.
    report_.now.reset();
    report_.target = target_;
    report_.answeredAt = inUse_;
    finish(ApplyEnd::Lost);
}

void Applier::readFinal() {
    if (interrupted_) {
        return;
    }
    // Set by the search after a restart; without a restart it is empty and the module is still at
    // inUse_.
    const ModuleSettings at = report_.now.value_or(inUse_);
    begin(ApplyPhase::ReadingBack, at);
    // After a failed write the apply has failed already; the reads only tell where it is.
    readingBack_ = report_.faults.empty();
    later([this, at] {
        if (stopIfPortLost()) {
            return;
        }
        if (!SameSettings(connection_.settings(), at) && !connection_.open(at)) {
            report_.at = at;
            finish(ApplyEnd::BackNotOpened);
            return;
        }
        // The hardware ID first, as the probe: it also tells that this is the same module.
        std::vector<const catalogue::Entry*> all{&entry("hardware_id")};
        const auto values = RecordEntries();
        all.insert(all.end(), values.begin(), values.end());
        std::vector<const catalogue::Entry*> asked;
        // An entry the search has already read is left out here and put back in its place below.
        std::copy_if(all.begin(), all.end(), std::back_inserter(asked),
                     [this](const catalogue::Entry* e) { return !found_ || e != found_->entry; });
        ReadProbed(connection_.module(), asked,
                   [this, all](const std::vector<client::ValueResult>& r) {
                       if (!found_) {
                           onFinal(r);
                           return;
                       }
                       // The look's reading in its place among the others.
                       std::vector<client::ValueResult> readings;
                       auto next = r.begin();
                       for (const catalogue::Entry* e : all) {
                           // The merge takes one result for each asked entry, in the order asked.
                           // If the list is ID, A, station, B and the station was found earlier, r
                           // holds ID, A, B, and the kept reading goes in third.
                           readings.push_back(e == found_->entry ? *found_ : *next++);
                       }
                       onFinal(readings);
                   });
    });
}

void Applier::onFinal(const std::vector<client::ValueResult>& readings) {
    if (interrupted_ || stopIfPortLost()) {
        return;
    }
    const ModuleSettings at = report_.now.value_or(inUse_);
    report_.target = target_;
    // Reads restartNote_ without a test, so it may be called only where the note is known to be
    // set.
    const auto restartFault = [this] {
        ApplyFault f;
        f.kind = ApplyFault::Kind::RestartUnconfirmed;
        f.request = *restartNote_;
        return f;
    };
    const auto id = valueOf(readings, "hardware_id");
    // Without the hardware ID nothing shows which module is there, so no value is compared and the
    // run ends as NoAnswer.
    if (!id) {
        report_.now.reset();
        report_.restartNote = restartNote_;
        report_.at = at;
        finish(ApplyEnd::NoAnswer);
        return;
    }
    report_.now = at;
    if (report_.hardwareId && *id != *report_.hardwareId) {
        ApplyFault f;
        f.kind = ApplyFault::Kind::AnotherModule;
        f.hardwareId = *id;
        report_.faults.push_back(f);
    }
    for (const client::ValueResult& r : readings) {
        if (r.entry->name != "hardware_id") {
            report_.finalValues.push_back(r);
        }
    }
    for (const Difference& d : Compare(profile_, readings)) {
        ApplyFault f;
        f.entry = d.entry;
        f.wanted = d.wanted;
        // A missing reading is sorted out first, because the other branch takes the value out of
        // d.module.
        if (!d.module) {
            f.kind = ApplyFault::Kind::NotReadBack;
            report_.faults.push_back(f);
        } else if (d.differs()) {
            f.kind = ApplyFault::Kind::ReadBackDiffers;
            f.found = *d.module;
            report_.faults.push_back(f);
        }
    }
    // Skipped when the restart command had no good answer, since that fault, placed first in the
    // list below, already covers the case.
    if (!SameSettings(at, target_) && !restartNote_) {
        ApplyFault f;
        f.kind = ApplyFault::Kind::AnswersElsewhere;
        f.settings = at;
        report_.faults.push_back(f);
    }
    if (restartNote_) {
        report_.restartNote = restartNote_;
        report_.faults.insert(report_.faults.begin(), restartFault());
    }
    // Counts the faults of the whole run, so one from a write or the search is enough to withhold
    // the proof.
    report_.verified = report_.faults.empty();
    finish(ApplyEnd::Done);
}

void Applier::interrupt() {
    if (!running_ || interrupted_) {
        return;
    }
    // A request already sent may still be answered. The callbacks of the reads before, the writes,
    // the restart and the search test this flag and go no further.
    interrupted_ = true;
    report_.verified = false;
    report_.finalValues.clear();
    noteProgress();
    report_.now.reset();
    finish(ApplyEnd::Interrupted);
}

void Applier::noteProgress() {
    report_.beingWritten = writing_ ? plan_[*writing_].entry : nullptr;
    report_.notWritten.clear();
    // With five planned entries, two written and a third under way, the loop starts at 3 and lists
    // the last two as not written.
    for (std::size_t i = report_.written.size() + (writing_ ? 1 : 0); i < plan_.size(); ++i) {
        report_.notWritten.push_back(plan_[i].entry);
    }
    report_.restartSent = restartSent_;
    // A line setting has been written, or may have been, and no restart was sent: the registers
    // may hold new settings while the module still answers at the old ones.
    report_.linesWaiting =
        !restartSent_ && needsRestart_ &&
        (std::any_of(report_.written.begin(), report_.written.end(),
                     [](const catalogue::Entry* e) { return IsLineEntry(*e); }) ||
         (writing_ && IsLineEntry(*plan_[*writing_].entry)));
}

// Returns true when it has ended the run itself, so callers must return at once and touch nothing
// more. The test of running_ keeps a run that is over from being ended twice.
bool Applier::stopIfPortLost() {
    if (!running_ || !connection_.portLost()) {
        return false;
    }
    report_.verified = false;
    report_.stoppedBy = client::Failure::PortLost;
    report_.finalValues.clear();
    noteProgress();
    if (readingBack_ && report_.now && restartSent_) {
        // Found after its restart: only the proof is missing.
        report_.foundAfterRestart = report_.now;
    }
    report_.readingBack = readingBack_;
    report_.loss = connection_.loss();
    // Cleared only after the check above has copied it to foundAfterRestart.
    report_.now.reset();
    finish(ApplyEnd::PortLost);
    return true;
}

void Applier::finish(ApplyEnd end) {
    running_ = false;
    report_.end = end;
    report_.readingBack = readingBack_;
    // Copied now, so the signal carries the report as it stood at the end, even if report_ changes
    // before the delayed call runs.
    const ApplyReport out = report_;
    later([this, out] { emit finished(out); });
}

} // namespace kt26::commission
