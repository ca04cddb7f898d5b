// SPDX-License-Identifier: MIT
#include "cli/findcommand.h"

#include "cli/commissionjson.h"
#include "cli/commissionwords.h"
#include "client/portchoice.h"
#include "commission/searchorder.h"

namespace kt26::cli {

namespace {

// The settings a port's line gives are tried first, then the rest in the usual order.
std::vector<LineSettings> searchOrder(const PortLine& own, const LineSettings& line) {
    std::vector<LineSettings> order = commission::LineSearchOrder();
    if (!own.lineGiven()) {
        return order;
    }
    // Removed before it is put in front, so the port's own line is tried once and not again at its
    // usual place. A line outside the usual order makes the list one longer.
    std::erase_if(order, [&](const auto& l) { return commission::SameLine(l, line); });
    order.insert(order.begin(), line);
    return order;
}

} // namespace

// Gives one search per usable port. Errors are collected and the port skipped, so one bad name
// does not stop the others. It also fills swept_ and missingOnly_, which start() reads afterwards.
std::vector<commission::PortSearch> FindCommand::portSearches(QStringList& errors) {
    QStringList names = options().ports;
    if (options().allPorts) {
        PortTable table;
        for (const auto& [number, entry] : client::ListPorts(table)) {
            if (!entry.dangling) {
                names << QStringLiteral("COM%1").arg(number);
            }
        }
    }
    std::vector<commission::PortSearch> out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        // A --ports file's line may give the port's own settings.
        const PortLine own = i < qsizetype(options().portLines.size())
                                 ? options().portLines[std::size_t(i)]
                                 : PortLine{};
        // Fresh copies for each port, so settings from one line of the file do not carry over to
        // the next port.
        LineSettings line = options().line;
        std::uint8_t station = options().station;
        own.applyTo(line, station);
        AdapterSettings adapter = options().adapter;
        own.applyTo(adapter);
        Port port = portOf(name, adapter);
        if (!port.error.isEmpty()) {
            errors << port.error;
            // Stays true only while every error so far is a port that could not be opened; a
            // single error of another sort turns it false for good.
            missingOnly_ = missingOnly_ && port.exit == ExitCode::PortNotOpened;
            continue;
        }
        // A search over line settings needs a line this side can set. Where the server sets it,
        // only the station can vary, so a range of addresses is required.
        if (!port.serverLine.isEmpty() && !options().addresses) {
            errors << QStringLiteral("%1: its line settings are the server's, so find can only "
                                     "sweep station addresses there: give --addresses")
                          .arg(port.serverLine);
            missingOnly_ = false;
            continue;
        }
        // Where the line is the server's, the sweep is the whole search.
        const bool sweepOnly = options().addresses && (options().lineGiven || own.lineGiven() ||
                                                       !port.serverLine.isEmpty());
        if (sweepOnly) {
            swept_ << port.label;
        }
        // A sweep keeps the line and varies the station; the other search varies the line. With
        // addresses 1-247 and a given rate the stations are tried in this pass. Without a rate the
        // line is searched first, and onFinished() starts the sweep at what was found.
        out.push_back({port.label, std::move(port.factory),
                       sweepOnly ? commission::AddressTries(line, options().addresses->first,
                                                            options().addresses->second)
                                 : commission::LineTries(searchOrder(own, line))});
    }
    return out;
}

void FindCommand::start() {
    QStringList errors;
    auto searches = portSearches(errors);
    for (const QString& e : errors) {
        console().note(QStringLiteral("kt26ctl: ") + e);
    }
    if (searches.empty()) {
        if (errors.isEmpty()) {
            console().note(QStringLiteral("kt26ctl: no serial ports found"));
        }
        // Ports that are not there now may be after plugging in; a bad name needs a new command.
        finish(!errors.isEmpty() && missingOnly_ ? ExitCode::PortNotOpened : ExitCode::Usage);
        return;
    }
    // True only if every port is swept in this pass. With a mixture it is false, so that
    // onFinished() still starts the sweeps for the ports whose line was searched.
    const bool sweep = swept_.size() == qsizetype(searches.size());
    run(std::move(searches), sweep);
}

// Runs one pass, and may be called again from onFinished() for the sweep. What spans both passes,
// such as found_, searched_ and the CSV header flag, is therefore not reset here; only the
// progress is.
void FindCommand::run(std::vector<commission::PortSearch> searches, bool sweep) {
    progress_.clear();
    for (const auto& s : searches) {
        // The second pass brings the same labels again, and the closing messages should name a
        // port once.
        if (!searched_.contains(s.label)) {
            searched_ << s.label;
        }
    }
    commission::FindOptions fo;
    fo.all = options().all;
    fo.eachPort = options().eachPort;
    if (options().csv() && !csvHeaderShown_) {
        csvHeaderShown_ = true;
        console().out(HitCsvHeader());
    }
    if (finder_) {
        // Its finished() is still being emitted.
        finder_.release()->deleteLater();
    }
    finder_ = std::make_unique<commission::Finder>(std::move(searches), clock(), fo);
    connect(finder_.get(), &commission::Finder::progress, this, &FindCommand::onProgress);
    connect(finder_.get(), &commission::Finder::found, this, &FindCommand::onFound);
    connect(finder_.get(), &commission::Finder::finished, this,
            [this, sweep] { onFinished(sweep); });
    finder_->start();
}

void FindCommand::onProgress(const commission::FindProgress& p) {
    // Keeps the latest state of each port, because the whole line is redrawn whichever port
    // reports.
    progress_[p.port] = p;
    QStringList parts;
    std::int64_t left = 0;
    for (const auto& [port, q] : progress_) {
        // Station 0 marks a try of the line search, so the line settings are shown; in a sweep the
        // station is what changes.
        parts << QStringLiteral("%1 %2 %3/%4")
                     .arg(port, q.trying.station == 0
                                    ? commission::LineText(q.trying.line)
                                    : QStringLiteral("station %1").arg(q.trying.station))
                     .arg(q.done)
                     .arg(q.total);
        // The longest time left counts, not the sum: ports with 4000000 and 12400000 us left show
        // 12.4 s.
        left = std::max(left, q.leftUs);
    }
    console().progress(
        parts.join(QStringLiteral(", ")) +
        QStringLiteral(", at most %1 s left").arg(static_cast<double>(left) / 1e6, 0, 'f', 1));
}

void FindCommand::onFound(const commission::FindHit& hit) {
    // With an address range, a hit on a port not yet in swept_ only tells the line settings. It is
    // kept for the sweep and not counted in found_, so a sweep without an answer still ends in
    // NoReply.
    if (options().addresses && !swept_.contains(hit.port)) {
        lineHits_.push_back(hit);
        // The sweep prints the stations; the line search only finds where to sweep.
        if (!options().json()) {
            console().note(QStringLiteral("line settings found: ") + HitText(hit));
        }
        return;
    }
    ++found_;
    hitPorts_ << hit.port;
    console().out(options().json() ? HitJson(hit) : options().csv() ? HitCsv(hit) : HitText(hit));
}

void FindCommand::onFinished(bool sweep) {
    // Read before run() below, which replaces finder_ and its faults with it.
    for (const commission::FindPortFault& f : finder_->portFaults()) {
        console().note(QStringLiteral("kt26ctl: ") + FindFaultText(f));
    }
    if (options().addresses && !sweep && !lineHits_.empty()) {
        // At the settings found, every station of the range in turn.
        std::vector<commission::PortSearch> sweeps;
        for (const commission::FindHit& hit : lineHits_) {
            Port port = portOf(hit.port, options().adapter);
            // Must be entered before the sweep starts, or onFound() would take its answers for
            // line settings again and print no result.
            swept_ << hit.port;
            sweeps.push_back(
                {hit.port, std::move(port.factory),
                 commission::AddressTries(hit.settings.line, options().addresses->first,
                                          options().addresses->second)});
        }
        // Emptied once the sweeps are built, so the hits of the first pass are not used twice.
        lineHits_.clear();
        run(std::move(sweeps), true);
        return;
    }
    // Counts over both passes. If the line search found nothing, no sweep was made, and the
    // message speaks of line settings instead of stations.
    if (found_ == 0) {
        console().note(QStringLiteral("kt26ctl: no module found on %1 (%2%3)")
                           .arg(searched_.join(QStringLiteral(", ")),
                                sweep ? QStringLiteral("stations %1-%2")
                                            .arg(options().addresses->first)
                                            .arg(options().addresses->second)
                                      : QStringLiteral("%1 line settings each, at station 0")
                                            .arg(commission::LineSearchOrder().size()),
                                finder_->portFaults().empty()
                                    ? QString()
                                    : QStringLiteral("; not every try was made, see above")));
        finish(ExitCode::NoReply);
        return;
    }
    // At least one module was found here, so ports without an answer are only noted and the exit
    // code stays Ok.
    if (options().eachPort) {
        for (const QString& port : searched_) {
            if (!hitPorts_.contains(port)) {
                console().note(QStringLiteral("kt26ctl: no module found on %1").arg(port));
            }
        }
    }
    finish(ExitCode::Ok);
}

} // namespace kt26::cli
