// SPDX-License-Identifier: MIT
#pragma once
// Applies a profile to the module on a connection: reads what it has, writes only what
// differs (line settings and station address last, since they are used only after a
// restart), restarts it, follows it to its new settings, and reads every value back. Nothing
// counts as applied that was not read back.

#include "commission/connection.h"
#include "commission/outcome.h"
#include "commission/profile.h"

#include <QObject>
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

// What the apply is doing: for progress, and for a report that stops there.
enum class ApplyPhase {
    Opening,     // opening the port
    Resetting,   // resetting the line settings
    Reading,     // reading the module at `at`
    Writing,     // writing `entry` = `value`
    Restarting,  // restarting the module
    Following,   // looking for the module at `at` after its restart
    ReadingBack, // reading every value back at `at`
};

struct ApplyStep {
    ApplyPhase phase = ApplyPhase::Opening;
    ModuleSettings at;
    const catalogue::Entry* entry = nullptr;
    std::uint16_t value = 0;
};

// How one request failed, with what the words need of it.
struct RequestFault {
    client::Failure failure = client::Failure::None;
    std::uint8_t exceptionCode = 0; // for Exception
    QString readBack;               // for VerifyMismatch: the value read back, where it was
    static RequestFault of(const client::ValueResult& v);
};

// One thing that keeps an apply from being verified.
struct ApplyFault {
    enum class Kind {
        RestartUnconfirmed, // the restart's echo failed (`request`)
        WriteFailed,        // `entry` was not written (`request`)
        NotOpened,          // the port did not open at `settings` after the restart
        NotTaken,           // the module still answers at `settings`, not at the target
        AnotherModule,      // another module answers: `hardwareId`
        NotReadBack,        // `entry` could not be read back
        ReadBackDiffers,    // `entry` reads back `found`, the profile gives `wanted`
        AnswersElsewhere,   // the module answers at `settings`, not at the target
    };
    Kind kind = Kind::WriteFailed;
    const catalogue::Entry* entry = nullptr;
    RequestFault request;
    ModuleSettings settings;
    std::uint16_t found = 0;
    std::uint16_t wanted = 0;
    std::uint16_t hardwareId = 0;
};

// Where the apply ended.
enum class ApplyEnd {
    Done,          // it ran to the end: verified, or not for its `faults`
    NotOpened,     // the port did not open at `at` (`portDetail`); nothing was sent
    ResetRefused,  // the module refused the reset (`stopFault`); it still answers at `at`
    NotReopened,   // after the reset the port did not open at `at`
    ReadFailed,    // `stopEntry` could not be read at `at` (`stopFault`); nothing was written
    LineFixed,     // after its restart it would answer at `target`, which the port cannot
    Lost,          // after its restart it answers neither at `target` nor at `answeredAt`
    NoAnswer,      // at the read-back it answered no more at `at` (with `faults` before)
    BackNotOpened, // the port did not open at `at` to read every value back
    PortLost,      // the port went (`loss`) while `phase`
    Interrupted,   // the operator stopped it while `phase`
};

struct ApplyReport {
    // Every value of the profile read back as the profile gives it, at the settings the
    // module now answers at, which are the profile's.
    bool verified = false;
    bool sentAnything = false; // a write or a command went to the module
    // The failure of the request that stopped the apply, if one did.
    client::Failure stoppedBy = client::Failure::None;
    ApplyEnd end = ApplyEnd::Done;
    ApplyPhase phase = ApplyPhase::Opening; // what it was doing when it ended
    QString port;                           // the port's label
    ModuleSettings at;                      // for the ends that name where (see ApplyEnd)
    const catalogue::Entry* stopEntry = nullptr;
    RequestFault stopFault;
    QString portDetail; // the port's own words for why it did not open
    QString fixedLine;  // why the port keeps its line settings
    PortLoss loss;
    ModuleSettings target;     // where the module answers after its restart
    ModuleSettings answeredAt; // where it answered before it
    bool verifyEach = false;   // each write was read back at once
    // Every write done (and the restart followed where one was due): what is left to prove.
    bool readingBack = false;
    std::size_t profileValues = 0;
    std::vector<ApplyFault> faults; // in the order they were found
    // The restart's echo failed; among the faults where the module was found again.
    std::optional<RequestFault> restartNote;
    // For a report that stops half-way: being written, not known whether taken; not
    // written; the restart sent; line settings written that wait for a restart; where the
    // module answered after its restart.
    const catalogue::Entry* beingWritten = nullptr;
    std::vector<const catalogue::Entry*> notWritten;
    bool restartSent = false;
    bool linesWaiting = false;
    std::optional<ModuleSettings> foundAfterRestart;
    std::optional<std::uint16_t> hardwareId;
    ModuleSettings start;
    std::optional<ModuleSettings> now; // where it answers at the end; none when lost
    std::vector<Difference> before;
    std::vector<const catalogue::Entry*> written;
    std::vector<client::ValueResult> finalValues; // RecordEntries(), read at the end
    std::vector<client::ValueResult> foundValues; // read before anything was written

    Outcome outcome() const;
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
    // What is being done now, for progress.
    void step(const kt26::commission::ApplyStep& step);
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
    void begin(ApplyPhase phase, const ModuleSettings& at = {},
               const catalogue::Entry* entry = nullptr, std::uint16_t value = 0);
    void finish(ApplyEnd end);
    // What was written (and read back), being written and not written, for a report that
    // stops half-way.
    void noteProgress();
    // The patience of a look after the restart: no retry, and an allowance of its own.
    client::Patience lookPatience() const;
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
    std::optional<RequestFault> restartNote_; // the restart's echo failed
    // The look that found the module after its restart: its station address, read where the
    // values are read back, which need not ask it again.
    std::optional<client::ValueResult> found_;
    std::int64_t slowestAnswerUs_ = 0;
    std::unique_ptr<PendingCall> pending_;
};

} // namespace kt26::commission
