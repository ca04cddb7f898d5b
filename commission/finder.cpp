// SPDX-License-Identifier: MIT
#include "commission/finder.h"

#include "commission/searchorder.h"
#include "protocol/catalogue.h"

namespace kt26::commission {

namespace {

// Searches ports for modules by trying a list of settings on each. A PortFinder opens its
// connection at one try and reads the station address; no answer leads to the next try, an answer
// becomes a hit whose details are read before found is sent. Finder runs one PortFinder per port,
// passes on their signals and counts them out as they finish. Unless all or eachPort is set, the
// first answer stops the other ports. Ending a port's search raises generation_, so a callback
// that captured an older number does nothing.
const catalogue::Entry& entry(std::string_view name) {
    return *catalogue::Find(name);
}

// Open failures that concern one setting only; the others end the port's search.
bool settingOnly(PortError::Kind kind) {
    return kind == PortError::Kind::UnsupportedSetting;
}

} // namespace

PortFinder::PortFinder(PortSearch search, Clock& clock, FindOptions options, QObject* parent)
    : QObject(parent), search_(std::move(search)), clock_(clock), options_(options),
      connection_(search_.label, search_.factory, clock) {
    // A search asks once per setting: a second try at a wrong setting finds nothing new.
    connection_.setAllowanceUs(options_.allowanceUs);
    connection_.setRetries(0, 0);
    // Sums from the back, so costAfter_[i] is the cost of missing every try from i on and the last
    // element is 0. Misses of 10, 20 and 30 ms give 60, 50, 30 and 0. leftUs() is then a plain
    // lookup.
    costAfter_.assign(search_.tries.size() + 1, 0);
    for (std::size_t i = search_.tries.size(); i-- > 0;) {
        costAfter_[i] = costAfter_[i + 1] + MissCostUs(search_.tries[i].line, options_.allowanceUs);
    }
}

PortFinder::~PortFinder() = default;

void PortFinder::start() {
    running_ = true;
    next_ = 0;
    tryNext();
}

void PortFinder::stop() {
    if (running_) {
        finish();
    }
}

std::int64_t PortFinder::leftUs() const {
    return costAfter_[std::min(next_, search_.tries.size())];
}

// The state changes before the signal goes out, so a receiver that calls stop() finds the search
// already ended. found_ uses the connection's engine and is therefore dropped before the port is
// closed.
void PortFinder::finish() {
    running_ = false;
    ++generation_;
    kick_.reset();
    found_.reset();
    connection_.close();
    emit finished();
}

void PortFinder::advance() {
    ++next_;
    // Off the engine's stack: the next try replaces the engine.
    const std::uint64_t g = generation_;
    // Moving on does not raise generation_, so the number still matches unless the search ended in
    // the meantime.
    kick_ = clock_.callAfter(0, [this, g] {
        if (g == generation_) {
            tryNext();
        }
    });
}

void PortFinder::tryNext() {
    // Loops only over settings the port refuses. Once a read is sent the function returns, and
    // onAnswer() brings the search back here through advance().
    while (next_ < search_.tries.size()) {
        const ModuleSettings& at = search_.tries[next_];
        emit progress({search_.label, at, int(next_), int(search_.tries.size()), leftUs()});
        if (!running_) {
            return; // stopped by a progress receiver
        }
        if (connection_.open(at)) {
            const std::uint64_t g = generation_;
            connection_.module().read(entry("station_address"), std::nullopt,
                                      [this, g](const client::ValueResult& v) {
                                          if (g == generation_) {
                                              onAnswer(v);
                                          }
                                      });
            return;
        }
        // Tested before the error's kind, so a lost port is not taken for a refused setting. next_
        // equals the number of tries already made: a loss at index 5 reports 5. At index 0 nothing
        // was tried yet, and the failure is judged by its kind below.
        if (connection_.portLost() && next_ > 0) {
            // Half-way: the tries that were made are told apart from those that were not.
            portFault_ = {
                FindPortFault::Kind::LostPartWay, search_.label, {}, connection_.loss(), int(next_),
                int(search_.tries.size())};
            finish();
            return;
        }
        if (!settingOnly(connection_.error().kind)) {
            portFault_ = {FindPortFault::Kind::NotOpened, search_.label, connection_.error(), {}, 0,
                          int(search_.tries.size())};
            finish();
            return;
        }
        // No read went out, so there is no engine callback to get clear of and the loop can go
        // straight on.
        ++next_;
    }
    // Reports all tries done and no time left. An empty list has no last element, so default
    // settings stand in.
    emit progress({search_.label, search_.tries.empty() ? ModuleSettings{} : search_.tries.back(),
                   int(search_.tries.size()), int(search_.tries.size()), 0});
    finish();
}

void PortFinder::onAnswer(const client::ValueResult& v) {
    // An exception is an answer too: a module at these settings that refused the read; but
    // not a gateway's word that none answered.
    if (!v.ok() && (v.io.failure != client::Failure::Exception || Unanswered(v.io))) {
        advance();
        return;
    }
    hit_ = {};
    hit_.port = search_.label;
    hit_.settings = search_.tries[next_];
    // The station comes from the answer, not from the try: the value read, or for an exception the
    // first byte of the reply, which in a Modbus RTU frame is the station address. The try's
    // station stays only when the reply is empty.
    hit_.settings.station = v.ok() ? static_cast<std::uint8_t>(v.reading->raw)
                                   : (v.io.reply.empty() ? hit_.settings.station : v.io.reply[0]);
    // A second client on the same engine, because the station that answered may differ from the
    // one the connection was opened with.
    found_ = std::make_unique<client::ModuleClient>(connection_.engine(), hit_.settings.station);
    // Taken before the signal: if a receiver stops the search, found_ is reset and must not be
    // used below.
    const std::uint64_t g = generation_;
    emit answered();
    if (g != generation_) {
        return; // a receiver stopped the search
    }
    // onDetails() picks the results by position, so this order must match the indexes there.
    found_->readMany(
        {&entry("hardware_id"), &entry("baud_rate"), &entry("parity"), &entry("stop_bits")},
        [this, g](const std::vector<client::ValueResult>& details) {
            if (g == generation_) {
                onDetails(details);
            }
        });
}

void PortFinder::onDetails(const std::vector<client::ValueResult>& d) {
    // Details are optional: a failed read leaves its field unset and the hit is still reported.
    // The size check guards the indexes.
    if (d.size() == 4 && d[0].ok()) {
        hit_.hardwareId = static_cast<std::uint16_t>(d[0].reading->raw);
    }
    if (d.size() == 4 && d[1].ok() && d[2].ok() && d[3].ok()) {
        // The line needs all three codes; if LineOfCodes() makes no line of them, stored stays
        // unset.
        if (const auto line = LineOfCodes(static_cast<std::uint16_t>(d[1].reading->raw),
                                          static_cast<std::uint16_t>(d[2].reading->raw),
                                          static_cast<std::uint16_t>(d[3].reading->raw))) {
            hit_.stored = ModuleSettings{*line, hit_.settings.station};
        }
    }
    // This try did get its answer, so it counts as made: index 2 reports 3, where tryNext() would
    // report 2.
    if (connection_.connectionLost()) {
        // The hit stands (the module answered), but why its details are missing is said.
        portFault_ = {FindPortFault::Kind::LostInDetails,
                      search_.label,
                      {},
                      connection_.loss(),
                      int(next_ + 1),
                      int(search_.tries.size())};
    }
    // Stored before the signal, so a receiver that reads hits() or stops the search still finds
    // it.
    hits_.push_back(hit_);
    const std::uint64_t g = generation_;
    emit found(hit_);
    if (g != generation_) {
        return; // a receiver stopped the search
    }
    // eachPort plays no part here: without all, a port ends at its own first hit, and Finder
    // decides about the other ports.
    if (!options_.all) {
        finish();
        return;
    }
    advance();
}

Finder::Finder(std::vector<PortSearch> ports, Clock& clock, FindOptions options, QObject* parent)
    : QObject(parent), options_(options) {
    for (PortSearch& p : ports) {
        auto f = std::make_unique<PortFinder>(std::move(p), clock, options);
        connect(f.get(), &PortFinder::progress, this, &Finder::progress);
        // The first answer stops the other ports at once; its own port reads its details.
        connect(f.get(), &PortFinder::answered, this, [this, port = f.get()] {
            // The port that answered is spared, since stopping it would drop the details it is
            // about to read.
            if (!options_.all && !options_.eachPort) {
                for (auto& other : finders_) {
                    if (other.get() != port) {
                        other->stop();
                    }
                }
            }
        });
        // The hit is passed on before stop(), so receivers have it before finished arrives.
        connect(f.get(), &PortFinder::found, this, [this](const FindHit& hit) {
            emit found(hit);
            if (!options_.all && !options_.eachPort) {
                stop();
            }
        });
        connect(f.get(), &PortFinder::finished, this, &Finder::onFinished);
        finders_.push_back(std::move(f));
    }
}

Finder::~Finder() = default;

void Finder::start() {
    // Set before any port starts, because one that cannot open may finish inside start(): with
    // three ports the count then goes from 3 to 2, not to 0. With no ports nothing would ever
    // count down, so finished is sent directly.
    running_ = int(finders_.size());
    if (finders_.empty()) {
        emit finished();
        return;
    }
    // Each port's first try goes out before any answer can stop the others.
    for (auto& f : finders_) {
        f->start();
    }
}

void Finder::stop() {
    stopping_ = true;
    for (auto& f : finders_) {
        f->stop();
    }
}

void Finder::onFinished() {
    if (--running_ == 0) {
        emit finished();
    }
}

// Hits come in the order the ports were given, not the order in which they were found.
std::vector<FindHit> Finder::hits() const {
    std::vector<FindHit> out;
    for (const auto& f : finders_) {
        out.insert(out.end(), f->hits().begin(), f->hits().end());
    }
    return out;
}

std::vector<FindPortFault> Finder::portFaults() const {
    std::vector<FindPortFault> out;
    for (const auto& f : finders_) {
        if (f->portFault().kind != FindPortFault::Kind::None) {
            out.push_back(f->portFault());
        }
    }
    return out;
}

} // namespace kt26::commission
