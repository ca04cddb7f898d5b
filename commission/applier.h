// SPDX-License-Identifier: MIT
#pragma once
// Applies a profile to the module on a connection: reads what it has, writes only what
// differs (line settings and station address last, since they are used only after a
// restart), restarts it, follows it to its new settings, and reads every value back. Nothing
// counts as applied that was not read back.

#include "commission/connection.h"
#include "commission/profile.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kt26::commission {

struct ApplyOptions {
    bool verify = false; // read each value back at once after writing it
    // After a restart: how long to look for the module at its new settings, and then at its
    // old ones; a module that restarts takes well under a second. The first look goes out
    // with the restart's echo, each next one as the last goes unanswered: a module back
    // from its restart is found by the next look, with no pause on either side.
    std::int64_t followUs = 3'000'000;
    std::int64_t pollPauseUs = 0; // between two looks that got no answer
    // A look waits this long past the reply's wire time, and at least as long as the slowest
    // answer before the restart took plus a margin, once: a module that is still restarting
    // is looked for again soon rather than waited for.
    std::int64_t lookAllowanceUs = 30'000;
};

struct ApplyReport {
    // Every value of the profile read back as the profile gives it, at the settings the
    // module now answers at, which are the profile's.
    bool verified = false;
    bool sentAnything = false; // a write or a command went to the module
    // The failure of the request that stopped the apply, if one did.
    client::Failure stoppedBy = client::Failure::None;
    QString message;    // what happened and where the module is, in plain words
    QStringList faults; // "offset: read back 1.0, the profile gives 0.5"
    std::optional<std::uint16_t> hardwareId;
    ModuleSettings start;
    std::optional<ModuleSettings> now; // where it answers at the end; none when lost
    std::vector<Difference> before;
    std::vector<const catalogue::Entry*> written;
    std::vector<client::ValueResult> finalValues; // RecordEntries(), read at the end
    std::vector<client::ValueResult> foundValues; // read before anything was written
};

class Applier : public QObject {
    Q_OBJECT

public:
    // The connection outlives the applier.
    Applier(Connection& connection, Profile profile, ApplyOptions options = {},
            QObject* parent = nullptr);
    ~Applier() override;

    // Opens the connection at `at`; finished() follows, never from inside start().
    void start(const ModuleSettings& at);
    // Stops where it is: nothing more is sent, and finished() follows with what was written
    // (and read back), what may or may not have been taken, and what was not written.
    void interrupt();
    bool running() const { return running_; }
    // What the last apply did; whole from the moment it ends (running() false), before its
    // finished() is delivered.
    const ApplyReport& report() const { return report_; }

    // The writes a module with these values gets, in the order they go out.
    static std::vector<Difference> Plan(const std::vector<Difference>& before);

signals:
    // What is being done now, for progress: "writing offset = -0.5".
    void step(const QString& line);
    void finished(const kt26::commission::ApplyReport& report);

private:
    void later(std::function<void()> f, std::int64_t delayUs = 0);
    void sendReset();
    void readBefore();
    void readBeforeNext();
    void onBefore(const std::vector<client::ValueResult>& readings);
    void writeNext(std::size_t i);
    void restart();
    void follow(const ModuleSettings& at, bool fallback, std::int64_t deadlineUs);
    void noteAnswer(const client::ValueResult& v);
    void onFollowAnswer(const client::ValueResult& v, const ModuleSettings& at, bool fallback,
                        std::int64_t deadlineUs);
    void lost();
    void readFinal();
    void onFinal(const std::vector<client::ValueResult>& readings);
    void finish(QString message);
    // What was written (and read back), being written and not written, for a report that
    // stops half-way.
    QStringList doneSoFar() const;
    // A network port's connection or a serial port's device gone: no more can be sent, so the
    // apply stops there and says what was done; false while the port holds.
    bool stopIfPortLost();
    ModuleSettings targetOf(const std::vector<client::ValueResult>& readings) const;

    Connection& connection_;
    Profile profile_;
    ApplyOptions options_;
    ApplyReport report_;
    std::vector<Difference> plan_;
    std::vector<const catalogue::Entry*> beforeEntries_;
    std::vector<client::ValueResult> beforeReadings_;
    ModuleSettings inUse_;  // where the module answered before the restart
    ModuleSettings target_; // where it will answer after it
    bool needsRestart_ = false;
    bool running_ = false;
    bool interrupted_ = false;
    std::optional<std::size_t> writing_; // the plan's entry whose write is out
    bool restartSent_ = false;
    bool readingBack_ = false; // every write done, and the restart followed where one was due
    QString doing_;            // "while writing", for a report that stops here
    QString restartNote_;
    std::int64_t allowanceUs_ = client::Engine::kDefaultAllowanceUs; // of the apply's reads
    std::int64_t slowestAnswerUs_ = 0;
    std::unique_ptr<client::PendingCall> pending_;
};

} // namespace kt26::commission
