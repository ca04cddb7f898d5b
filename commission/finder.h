// SPDX-License-Identifier: MIT
#pragma once
// The search for a module: each port tries its settings one after another, the ports side by
// side. A try asks for the station address; at station 0 every module answers it from its own
// address, so the answer names the station too.

#include "commission/connection.h"
#include "commission/linesettings.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace kt26::commission {

struct FindHit {
    QString port;
    ModuleSettings settings; // where it answered, with its own station address
    std::optional<std::uint16_t> hardwareId;
    // What its registers hold, which it uses after its next restart; none when unread.
    std::optional<ModuleSettings> stored;
};

struct FindProgress {
    QString port;
    ModuleSettings trying;
    int done = 0; // tries finished on this port
    int total = 0;
    std::int64_t leftUs = 0; // if none of the tries left is answered
};

struct FindOptions {
    // A module answers within milliseconds; a real line's worst turnaround fits in this.
    static constexpr std::int64_t kDefaultAllowanceUs = 100'000;
    bool all = false;      // go on after the first answer
    bool eachPort = false; // each port stops at its own first answer, the others go on
    std::int64_t allowanceUs = kDefaultAllowanceUs;
};

// Why a port could not be searched, or not to the end.
struct FindPortFault {
    enum class Kind {
        None,
        NotOpened,     // `error`: no try was made
        LostPartWay,   // `loss` after `made` of `tries` tries; the others were not made
        LostInDetails, // `loss` while the module's details were read; the hit stands
    };
    Kind kind = Kind::None;
    QString port;
    PortError error;
    PortLoss loss;
    int made = 0;
    int tries = 0;
};

struct PortSearch {
    QString label;
    TransportFactory factory;
    std::vector<ModuleSettings> tries;
};

class PortFinder : public QObject {
    Q_OBJECT

public:
    PortFinder(PortSearch search, Clock& clock, FindOptions options, QObject* parent = nullptr);
    ~PortFinder() override;

    void start();
    // Ends the search at once: finished() comes now, a try still out is dropped.
    void stop();
    bool running() const { return running_; }

    const std::vector<FindHit>& hits() const { return hits_; }
    // Why the port could not be searched, or not to the end; Kind::None when it was.
    const FindPortFault& portFault() const { return portFault_; }
    const QString& label() const { return search_.label; }

signals:
    void progress(const kt26::commission::FindProgress& progress);
    // A module answered; its details are being read, then found() follows.
    void answered();
    void found(const kt26::commission::FindHit& hit);
    void finished();

private:
    void tryNext();
    void onAnswer(const client::ValueResult& v);
    void onDetails(const std::vector<client::ValueResult>& details);
    void advance();
    void finish();
    std::int64_t leftUs() const;

    PortSearch search_;
    Clock& clock_;
    FindOptions options_;
    Connection connection_;
    std::unique_ptr<client::ModuleClient> found_;
    std::vector<std::int64_t> costAfter_; // miss cost of the tries from i on
    std::size_t next_ = 0;
    bool running_ = false;
    std::uint64_t generation_ = 0; // a stop makes late callbacks stale
    FindHit hit_;
    std::vector<FindHit> hits_;
    FindPortFault portFault_;
    std::unique_ptr<PendingCall> kick_;
};

// Many ports side by side; the first answer ends every port's search unless `all` or
// `eachPort`.
class Finder : public QObject {
    Q_OBJECT

public:
    Finder(std::vector<PortSearch> ports, Clock& clock, FindOptions options,
           QObject* parent = nullptr);
    ~Finder() override;

    void start();
    void stop();
    bool running() const { return running_ > 0; }
    std::vector<FindHit> hits() const;
    // Each port that could not be searched, or not to the end, in the order of the ports.
    std::vector<FindPortFault> portFaults() const;

signals:
    void progress(const kt26::commission::FindProgress& progress);
    void found(const kt26::commission::FindHit& hit);
    void finished();

private:
    void onFinished();

    FindOptions options_;
    std::vector<std::unique_ptr<PortFinder>> finders_;
    int running_ = 0;
    bool stopping_ = false;
};

} // namespace kt26::commission
