// SPDX-License-Identifier: MIT
#include "commission/applier.h"

#include "commission/record.h"

#include <algorithm>

namespace kt26::commission {

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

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
    return 0;
}

QString failureText(const client::ValueResult& v) {
    QString text = qs(client::FailureName(v.io.failure));
    if (v.io.failure == client::Failure::Exception) {
        text += QStringLiteral(" %1").arg(v.io.exceptionCode, 2, 16, QLatin1Char('0'));
        const auto name = client::ExceptionName(v.io.exceptionCode);
        if (!name.empty()) {
            text += QStringLiteral(" (%1)").arg(qs(name));
        }
    }
    if (v.io.failure == client::Failure::VerifyMismatch && v.reading) {
        text += QStringLiteral(": read back %1").arg(QString::fromStdString(v.reading->text));
    }
    return text;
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

QString joinNames(const std::vector<const catalogue::Entry*>& entries) {
    QStringList names;
    for (const catalogue::Entry* e : entries) {
        names << qs(e->name);
    }
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

} // namespace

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
    doing_ = QStringLiteral("while opening the port");
    report_.start = at;
    inUse_ = at;
    later([this] {
        if (!connection_.open(inUse_)) {
            const QString detail = connection_.error().detail;
            finish(QStringLiteral("%1 cannot be opened at %2%3; nothing was sent")
                       .arg(connection_.label(), LineText(inUse_.line),
                            detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + ')'));
            return;
        }
        if (profile_.reset) {
            sendReset();
        } else {
            readBefore();
        }
    });
}

void Applier::sendReset() {
    if (interrupted_) {
        return;
    }
    emit step(QStringLiteral("resetting the line settings"));
    report_.sentAnything = true;
    doing_ = QStringLiteral("while resetting the line settings");
    connection_.module().command(catalogue::Command::Reset, [this](const client::ValueResult& v) {
        if (!v.ok() && stopIfPortLost()) {
            return;
        }
        if (!v.ok()) {
            const bool window = v.io.failure == client::Failure::Exception;
            report_.stoppedBy = v.io.failure;
            report_.now = inUse_;
            finish(QStringLiteral("NOT APPLIED: the module refused the reset of its line "
                                  "settings (%1)%2; nothing else was written, it still answers "
                                  "at %3")
                       .arg(failureText(v),
                            window ? QStringLiteral(": it takes it only in its first 2 s after "
                                                    "power-up")
                                   : QString(),
                            SettingsText(inUse_)));
            return;
        }
        // The reset is used at once: station 1, 9600 8N1.
        later([this] {
            inUse_ = FactorySettings();
            if (!connection_.open(inUse_)) {
                finish(QStringLiteral("%1 cannot be opened at %2 after the reset")
                           .arg(connection_.label(), LineText(inUse_.line)));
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
    emit step(QStringLiteral("reading the module at %1").arg(SettingsText(inUse_)));
    doing_ = QStringLiteral("while reading the module");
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
    if (interrupted_ || stopIfPortLost()) {
        return;
    }
    for (const client::ValueResult& r : readings) {
        noteAnswer(r);
        if (!r.ok()) {
            report_.stoppedBy = r.io.failure;
            report_.now = inUse_;
            finish(QStringLiteral("%1 could not be read at %2: %3; nothing was written")
                       .arg(qs(r.entry->name), SettingsText(inUse_), failureText(r)));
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
    needsRestart_ =
        profile_.restart || std::any_of(plan_.begin(), plan_.end(),
                                        [](const Difference& d) { return IsLineEntry(*d.entry); });
    if (!needsRestart_) {
        // Without a restart the module stays where it is, whatever its registers hold.
        target_ = inUse_;
    }
    if (needsRestart_ && !connection_.fixedLine().isEmpty() &&
        !SameLine(target_.line, inUse_.line)) {
        // Its registers hold other line settings than it answers at, which the port keeps.
        report_.now = inUse_;
        finish(QStringLiteral("NOT APPLIED: after its restart the module would answer at %1, "
                              "but %2; nothing was written")
                   .arg(LineText(target_.line), connection_.fixedLine()));
        return;
    }
    writeNext(0);
}

void Applier::writeNext(std::size_t i) {
    if (interrupted_) {
        return;
    }
    if (i >= plan_.size()) {
        if (needsRestart_) {
            restart();
        } else {
            readFinal();
        }
        return;
    }
    const Difference& d = plan_[i];
    emit step(
        QStringLiteral("writing %1 = %2").arg(qs(d.entry->name), ShownValue(*d.entry, d.wanted)));
    report_.sentAnything = true;
    writing_ = i;
    doing_ = QStringLiteral("while writing");
    connection_.module().write(*d.entry, d.wanted, options_.verify,
                               [this, i](const client::ValueResult& v) {
                                   if (interrupted_ || (!v.ok() && stopIfPortLost())) {
                                       return;
                                   }
                                   writing_.reset();
                                   noteAnswer(v);
                                   if (!v.ok()) {
                                       report_.stoppedBy = v.io.failure;
                                       report_.faults << QStringLiteral("%1: %2").arg(
                                           qs(plan_[i].entry->name), failureText(v));
                                       // Nothing is restarted: the module keeps its settings.
                                       target_ = inUse_;
                                       needsRestart_ = false;
                                       readFinal();
                                       return;
                                   }
                                   report_.written.push_back(plan_[i].entry);
                                   writeNext(i + 1);
                               });
}

void Applier::restart() {
    emit step(QStringLiteral("restarting the module"));
    allowanceUs_ = connection_.engine().allowanceUs();
    restartSent_ = true;
    doing_ = QStringLiteral("while restarting the module");
    connection_.module().command(catalogue::Command::Restart, [this](const client::ValueResult& v) {
        if (interrupted_ || (!v.ok() && stopIfPortLost())) {
            return;
        }
        // A module may restart before its echo is out; the follow shows where it is.
        if (!v.ok()) {
            restartNote_ = QStringLiteral("the restart was not confirmed (%1)").arg(failureText(v));
        }
        const std::int64_t deadline = connection_.clock().nowUs() + options_.followUs;
        later([this, deadline] { follow(target_, false, deadline); });
    });
}

void Applier::follow(const ModuleSettings& at, bool fallback, std::int64_t deadlineUs) {
    if (interrupted_) {
        return;
    }
    emit step(QStringLiteral("looking for the module at %1").arg(SettingsText(at)));
    doing_ = QStringLiteral("while looking for the module after its restart");
    if (stopIfPortLost()) {
        return;
    }
    if (!connection_.isOpen() || !SameSettings(connection_.settings(), at)) {
        if (!connection_.open(at)) {
            if (stopIfPortLost()) {
                return;
            }
            report_.faults << QStringLiteral("%1 cannot be opened at %2")
                                  .arg(connection_.label(), LineText(at.line));
            if (fallback) {
                lost();
            } else {
                follow(inUse_, true, connection_.clock().nowUs() + options_.followUs);
            }
            return;
        }
    }
    // A module that took longer than a short look to answer before its restart is looked for
    // with the patience it needed: else each look would meet the answer to the one before.
    connection_.engine().setAllowanceUs(std::max(options_.lookAllowanceUs, slowestAnswerUs_) +
                                        connection_.roundTripUs());
    connection_.engine().setRetries(0, 0);
    connection_.module().read(entry("station_address"), std::nullopt,
                              [this, at, fallback, deadlineUs](const client::ValueResult& v) {
                                  onFollowAnswer(v, at, fallback, deadlineUs);
                              });
}

void Applier::onFollowAnswer(const client::ValueResult& v, const ModuleSettings& at, bool fallback,
                             std::int64_t deadlineUs) {
    if (interrupted_ || (!v.ok() && stopIfPortLost())) {
        return;
    }
    if (v.ok()) {
        // Found: the reads that prove the values get the usual patience again.
        connection_.engine().setAllowanceUs(allowanceUs_);
        connection_.engine().setRetries(client::Engine::kDefaultReadRetries,
                                        client::Engine::kDefaultWriteRetries);
        report_.now = at;
        if (fallback) {
            report_.faults << QStringLiteral("the module did not take %1 after its restart; it "
                                             "still answers at %2")
                                  .arg(SettingsText(target_), SettingsText(at));
        }
        readFinal();
        return;
    }
    const std::int64_t now = connection_.clock().nowUs();
    if (now + options_.pollPauseUs < deadlineUs) {
        later([this, at, fallback, deadlineUs] { follow(at, fallback, deadlineUs); },
              options_.pollPauseUs);
        return;
    }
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
        slowestAnswerUs_ = std::max(slowestAnswerUs_, v.io.answerUs + kMarginUs);
    }
}

void Applier::lost() {
    if (interrupted_) {
        return;
    }
    report_.now.reset();
    QString where = SettingsText(target_);
    if (!SameSettings(target_, inUse_)) {
        where += QStringLiteral(" (new) nor at ") + SettingsText(inUse_) + QStringLiteral(" (old)");
    }
    finish(QStringLiteral("NOT APPLIED: after its restart the module answers neither at %1; "
                          "written before the restart: %2")
               .arg(where, joinNames(report_.written)));
}

void Applier::readFinal() {
    if (interrupted_) {
        return;
    }
    const ModuleSettings at = report_.now.value_or(inUse_);
    emit step(QStringLiteral("reading every value back at %1").arg(SettingsText(at)));
    doing_ = QStringLiteral("while reading every value back");
    // After a failed write the apply has failed already; the reads only tell where it is.
    readingBack_ = report_.faults.isEmpty();
    later([this, at] {
        if (stopIfPortLost()) {
            return;
        }
        if (!SameSettings(connection_.settings(), at) && !connection_.open(at)) {
            finish(QStringLiteral("%1 cannot be opened at %2")
                       .arg(connection_.label(), LineText(at.line)));
            return;
        }
        std::vector<const catalogue::Entry*> entries{&entry("hardware_id")};
        const auto values = RecordEntries();
        entries.insert(entries.end(), values.begin(), values.end());
        ReadProbed(connection_.module(), entries,
                   [this](const std::vector<client::ValueResult>& r) { onFinal(r); });
    });
}

void Applier::onFinal(const std::vector<client::ValueResult>& readings) {
    if (interrupted_ || stopIfPortLost()) {
        return;
    }
    const ModuleSettings at = report_.now.value_or(inUse_);
    const auto id = valueOf(readings, "hardware_id");
    if (!id) {
        report_.now.reset();
        QStringList why = report_.faults;
        if (!restartNote_.isEmpty()) {
            why.prepend(restartNote_);
        }
        why << QStringLiteral("the module no longer answers at %1").arg(SettingsText(at));
        finish(QStringLiteral("NOT APPLIED: %1; written: %2")
                   .arg(why.join(QStringLiteral("; ")), joinNames(report_.written)));
        return;
    }
    report_.now = at;
    if (report_.hardwareId && *id != *report_.hardwareId) {
        report_.faults << QStringLiteral("another module answers now: hardware ID %1, not %2")
                              .arg(HardwareIdText(*id), HardwareIdText(*report_.hardwareId));
    }
    for (const client::ValueResult& r : readings) {
        if (r.entry->name != "hardware_id") {
            report_.finalValues.push_back(r);
        }
    }
    for (const Difference& d : Compare(profile_, readings)) {
        if (!d.module) {
            report_.faults << QStringLiteral("%1: could not be read back").arg(qs(d.entry->name));
        } else if (d.differs()) {
            report_.faults << QStringLiteral("%1: read back %2, the profile gives %3")
                                  .arg(qs(d.entry->name), ShownValue(*d.entry, *d.module),
                                       ShownValue(*d.entry, d.wanted));
        }
    }
    if (!SameSettings(at, target_) && restartNote_.isEmpty()) {
        report_.faults << QStringLiteral("the module answers at %1, not at %2")
                              .arg(SettingsText(at), SettingsText(target_));
    }
    if (!restartNote_.isEmpty() && !report_.faults.contains(restartNote_)) {
        report_.faults.prepend(restartNote_);
    }
    report_.verified = report_.faults.isEmpty();
    if (report_.verified) {
        finish(QStringLiteral("applied and verified: %1 of %2 values written (%3), every value "
                              "read back as the profile gives; the module answers at %4")
                   .arg(report_.written.size())
                   .arg(profile_.values.size())
                   .arg(joinNames(report_.written), SettingsText(at)));
    } else {
        finish(QStringLiteral("NOT VERIFIED: %1; the module answers at %2")
                   .arg(report_.faults.join(QStringLiteral("; ")), SettingsText(at)));
    }
}

void Applier::interrupt() {
    if (!running_ || interrupted_) {
        return;
    }
    interrupted_ = true;
    report_.verified = false;
    report_.finalValues.clear();
    const QStringList parts = doneSoFar();
    report_.now.reset();
    finish(QStringLiteral("INTERRUPTED: ") + parts.join(QStringLiteral("; ")));
}

QStringList Applier::doneSoFar() const {
    QStringList parts;
    if (!report_.sentAnything) {
        parts << QStringLiteral("nothing was written");
    } else {
        parts << QStringLiteral("%1: %2").arg(
            options_.verify ? QStringLiteral("written and read back") : QStringLiteral("written"),
            joinNames(report_.written));
    }
    if (writing_) {
        parts << QStringLiteral("being written, not known whether taken: %1")
                     .arg(qs(plan_[*writing_].entry->name));
    }
    std::vector<const catalogue::Entry*> notWritten;
    for (std::size_t i = report_.written.size() + (writing_ ? 1 : 0); i < plan_.size(); ++i) {
        notWritten.push_back(plan_[i].entry);
    }
    if (!notWritten.empty()) {
        parts << QStringLiteral("not written: %1").arg(joinNames(notWritten));
    }
    if (restartSent_) {
        parts << QStringLiteral("the restart was sent; where the module answers is not known");
    } else if (needsRestart_ &&
               (std::any_of(report_.written.begin(), report_.written.end(),
                            [](const catalogue::Entry* e) { return IsLineEntry(*e); }) ||
                (writing_ && IsLineEntry(*plan_[*writing_].entry)))) {
        parts << QStringLiteral("no restart: line settings written wait for the next one");
    }
    return parts;
}

bool Applier::stopIfPortLost() {
    if (!running_ || !connection_.portLost()) {
        return false;
    }
    report_.verified = false;
    report_.stoppedBy = client::Failure::PortLost;
    report_.finalValues.clear();
    QStringList parts = doneSoFar();
    if (readingBack_ && report_.now && restartSent_) {
        // Found after its restart: only the proof is missing.
        parts.last() = QStringLiteral("after its restart the module answered at %1")
                           .arg(SettingsText(*report_.now));
    }
    report_.now.reset();
    finish(QStringLiteral("%1: %2; %3")
               .arg(readingBack_ ? QStringLiteral("NOT VERIFIED") : QStringLiteral("NOT APPLIED"),
                    connection_.lostText(doing_), parts.join(QStringLiteral("; "))));
    return true;
}

void Applier::finish(QString message) {
    running_ = false;
    report_.message = std::move(message);
    const ApplyReport out = report_;
    later([this, out] { emit finished(out); });
}

} // namespace kt26::commission
