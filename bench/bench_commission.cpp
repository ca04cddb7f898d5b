// SPDX-License-Identifier: MIT
// Commissioning beside its floors: a full profile applied with a change of rate and address
// (verify included), and the search for a module at any of the line settings, on one port
// and on eight side by side.
//
// Two kinds of run. On virtual time, against a fake module that takes the wire time of every
// byte at its line's rate, answers 2 ms after a request and is deaf for its restart time: the
// figures are exact and show the tool's own overhead over a real line's floor. On real time,
// against kt26sim on pseudo-terminals, which carry bytes without wire time.
//
// A transaction's floor is the request's and the reply's wire time plus the module's
// turnaround: 8 + 7 bytes at 9600 8N1 are 15.6 ms, with 2 ms turnaround 17.6 ms.

#include "bench/benchutil.h"
#include "client/serialtransport.h"
#include "commission/applier.h"
#include "commission/finder.h"
#include "commission/searchorder.h"
#include "testing/fakemodule.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

using namespace kt26;
using namespace kt26::commission;
using kt26::testing::FakeModule;
using P = Parity;

namespace {

// Used on both sides of the comparison: the fake module waits this long before it answers, and
// FloorMeter adds the same amount per request. With two different values, the ratio of time taken
// to floor would mean nothing.
constexpr std::int64_t kTurnaroundUs = 2'000;
// Given to the fake module as its deaf time and added once to the budget in applyOnVirtualTime(),
// which therefore allows for a single restart in the whole apply.
constexpr std::int64_t kRestartUs = 200'000;

// Every setting a profile holds, each different from a module out of its box; the rate and
// station address change.
Profile fullProfile() {
    Profile p;
    const std::pair<const char*, const char*> values[] = {
        {"station_address", "5"},     {"baud_rate", "19200"},
        {"stop_bits", "2"},           {"parity", "even"},
        {"sensor_type", "K"},         {"offset", "-0.5"},
        {"upper_limit", "150"},       {"lower_limit", "-20"},
        {"auto_send_interval", "20"}, {"auto_send_protocol", "protocol2"}};
    for (const auto& [name, text] : values) {
        // Names and texts in the table have to be ones the catalogue accepts, since the entry
        // pointer and the parsed value are both dereferenced straight away.
        const catalogue::Entry* e = catalogue::Find(name);
        p.values.push_back({e, *catalogue::ParseValue(*e, text).value});
    }
    // Puts the values in the order of their entry pointers, so the order of the table above has no
    // effect on the profile that is applied.
    std::sort(p.values.begin(), p.values.end(),
              [](const ProfileValue& a, const ProfileValue& b) { return a.entry < b.entry; });
    return p;
}

// Floors of the transactions an engine carries, from what it sent and what came back.
struct FloorMeter {
    // Microseconds, summed over every engine the meter watches, so one meter covers an apply that
    // moves from one line rate to another.
    std::int64_t floorUs = 0;
    // Counts requests as they are sent, not replies, so a request that is never answered still
    // adds one.
    int transactions = 0;
    // Called through Connection::onEngine for an engine before its traffic starts. The handlers
    // hold a pointer to this meter, so it has to be alive whenever the engine sends or receives.
    void watch(client::Engine& engine, bool withTurnaround) {
        // Read once per engine and copied into both handlers, so bytes are charged at the rate of
        // the line that carried them. At 19200 8E2 a character is 12 bits, or 625 us: an 8-byte
        // request adds 5000 + 2000 us, a 7-byte reply 4375 us, 11.4 ms in total.
        const std::int64_t c = engine.transport().characterTimeUs();
        // The turnaround is charged here, with the request, and not with the reply. A request
        // without an answer thus adds its own wire time and one turnaround, but nothing for the
        // wait until its timeout. The engine is the context object, so the connection ends with
        // it.
        QObject::connect(&engine, &client::Engine::sent, &engine,
                         [this, c, withTurnaround](const QByteArray& b) {
                             floorUs += c * b.size() + (withTurnaround ? kTurnaroundUs : 0);
                             ++transactions;
                         });
        QObject::connect(&engine, &client::Engine::replied, &engine,
                         [this, c](const QByteArray& b) { floorUs += c * b.size(); });
    }
};

// Runs one apply from start to finish on the virtual clock and sets the time it took against the
// floors FloorMeter gathered meanwhile. Nothing here waits in real time, so the result does not
// depend on the load of the machine.
void applyOnVirtualTime() {
    testing::VirtualClock clock;
    FakeModule module(clock, {LineSettings{9600}, 1});
    module.restartUs = kRestartUs;
    module.turnaroundUs = kTurnaroundUs;
    // Each opening of the line goes back to the same fake module with the settings asked for, so
    // what was written before a reopening is still there after it.
    Connection connection(
        "COM1", [&](const LineSettings& s) { return module.transportAt(s); }, clock);
    FloorMeter meter;
    // Set before start(), so that the engines the apply opens are metered from their first
    // request.
    connection.onEngine = [&meter](client::Engine& e) { meter.watch(e, true); };
    ApplyOptions options;
    options.verify = true;
    Applier applier(connection, fullProfile(), options);
    // Both the result and the stop condition: it stays empty until the applier reports.
    std::optional<ApplyReport> report;
    QObject::connect(&applier, &Applier::finished, [&](const ApplyReport& r) { report = r; });
    applier.start({LineSettings{9600}, 1});
    // Gives up after 60 s of virtual time. The report is then still empty, and the line below
    // prints NOT VERIFIED.
    clock.advanceUntilUs([&] { return report.has_value(); }, 60'000'000);
    // The clock reading is used as the elapsed time with no start subtracted, which relies on the
    // clock having been made for this run.
    const double took = double(clock.nowUs()) / 1000.0;
    const double floors = double(meter.floorUs) / 1000.0;
    // The factor applies to the transactions and not to the restart, which no client can shorten.
    // Floors of 400 ms would give 1.5 x 400 + 200 = 800 ms.
    const double budget = 1.5 * floors + double(kRestartUs) / 1000.0;
    std::printf("apply, virtual time, 9600 -> 19200 8E2, station 1 -> 5, verify: %s\n",
                report && report->verified ? "verified" : "NOT VERIFIED");
    std::printf("  transactions %d (one that got no answer counted too), sum of floors %.1f ms, "
                "module restart %.0f ms\n",
                meter.transactions, floors, double(kRestartUs) / 1000.0);
    std::printf("  took %.1f ms; budget 1.5 x floors + restart = %.1f ms; ratio to budget %.3f\n",
                took, budget, took / budget);
    // The same comparison without the factor of 1.5: 1.0 would mean no time spent beyond wire,
    // turnaround and restart.
    std::printf("  took / (floors + restart) = %.3f\n",
                took / (floors + double(kRestartUs) / 1000.0));
    std::printf("figure commission.apply.virtual_ms %.1f ms\n", took);
    std::printf("figure commission.apply.floors_plus_restart_ms %.1f ms\n",
                floors + double(kRestartUs) / 1000.0);
    std::printf("figure commission.apply.budget_ms %.1f ms\n", budget);
    // A ratio line refers to two figures by name, not by value, so renaming a figure above means
    // renaming it here too.
    std::printf("ratio commission.apply_to_budget commission.apply.virtual_ms "
                "commission.apply.budget_ms ≤ 1\n\n");
}

void applyOnPty(const std::string& simPath) {
    bench::SimProcess sim(simPath, {"--id", "0x0BEE"});
    // Without the simulator no figure is printed for this part, and the caller goes on to the
    // search.
    if (!sim.ready()) {
        std::printf("apply, kt26sim: kt26sim did not start\n\n");
        return;
    }
    RealClock clock;
    const QString device = QString::fromStdString(sim.ptyPath());
    Connection connection(
        "sim",
        [device](const LineSettings& s) {
            return std::unique_ptr<client::Transport>(
                std::make_unique<client::SerialTransport>(device, s));
        },
        clock);
    FloorMeter meter;
    // No turnaround is added, because kTurnaroundUs describes the fake module and not kt26sim. The
    // sum is wire time alone.
    connection.onEngine = [&meter](client::Engine& e) { meter.watch(e, false); };
    ApplyOptions options;
    options.verify = true;
    Applier applier(connection, fullProfile(), options);
    std::optional<ApplyReport> report;
    QObject::connect(&applier, &Applier::finished, [&](const ApplyReport& r) { report = r; });
    // Taken after the simulator is up, so starting its process is not part of the figure.
    const auto start = bench::SteadyClock::now();
    applier.start({LineSettings{9600}, 1});
    bench::runEventsUntil([&] { return report.has_value(); }, 60'000);
    const double took = bench::msSince(start);
    std::printf("apply, kt26sim on a pty (no wire time), same profile: %s, %d transactions, "
                "took %.1f ms; the same transactions' wire time at their rates %.1f ms\n\n",
                report && report->verified ? "verified" : "NOT VERIFIED", meter.transactions, took,
                double(meter.floorUs) / 1000.0);
    std::printf("figure commission.apply.pty_ms %.1f ms\n\n", took);
}

// Virtual time of a search over one fake module a port; `tries` is the most any port made.
std::int64_t findOnVirtualTime(const std::vector<LineSettings>& modules, bool all, int& tries) {
    testing::VirtualClock clock;
    // Held by pointer because the port lambdas below keep the raw address of their module, which
    // must not move when the vector grows.
    std::vector<std::unique_ptr<FakeModule>> fakes;
    std::vector<PortSearch> ports;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        fakes.push_back(std::make_unique<FakeModule>(clock, FakeModule::Line{modules[i], 1}));
        FakeModule* m = fakes.back().get();
        ports.push_back({QStringLiteral("COM%1").arg(i + 1),
                         [m](const LineSettings& s) { return m->transportAt(s); },
                         LineTries(LineSearchOrder())});
    }
    FindOptions options;
    options.all = all;
    Finder finder(std::move(ports), clock, options);
    finder.start();
    // All ports share this clock, so the time returned is that of the port that finishes last, not
    // a sum over the ports.
    clock.advanceUntilUs([&] { return !finder.running(); }, 600'000'000);
    tries = 0;
    for (const auto& f : fakes) {
        // One entry in `opened` is taken as one try; the port with the most entries decides the
        // result.
        tries = std::max(tries, int(f->opened.size()));
    }
    return clock.nowUs();
}

// Words for the --parity option of kt26sim. Anything other than None and Odd comes out as "even".
const char* parityWord(P p) {
    return p == P::None ? "none" : (p == P::Odd ? "odd" : "even");
}

// Real time of a search over kt26sim modules, one a port.
double findOnPty(const std::string& simPath, const std::vector<LineSettings>& modules, bool all,
                 std::vector<FindHit>& hits) {
    // Declared before the finder, so the simulators outlive it and are ended after the time has
    // been taken.
    std::vector<std::unique_ptr<bench::SimProcess>> sims;
    std::vector<PortSearch> ports;
    for (const LineSettings& m : modules) {
        sims.push_back(std::make_unique<bench::SimProcess>(
            simPath,
            std::vector<std::string>{"--baud", std::to_string(m.rate), "--parity",
                                     parityWord(m.parity), "--stop", std::to_string(m.stopBits)}));
        const QString device = QString::fromStdString(sims.back()->ptyPath());
        ports.push_back({QStringLiteral("COM%1").arg(sims.back()->com()),
                         [device](const LineSettings& s) {
                             // The device name is captured by value, since the local it comes from
                             // is gone by the time the finder opens the port.
                             return std::unique_ptr<client::Transport>(
                                 std::make_unique<client::SerialTransport>(device, s));
                         },
                         LineTries(LineSearchOrder())});
    }
    RealClock clock;
    FindOptions options;
    options.all = all;
    Finder finder(std::move(ports), clock, options);
    // The simulators were started in the loop above, so the figure covers the search alone, even
    // with eight of them.
    const auto start = bench::SteadyClock::now();
    finder.start();
    bench::runEventsUntil([&] { return !finder.running(); }, 600'000);
    hits = finder.hits();
    return bench::msSince(start);
}

// Runs the search in stages: the stated bound, a module at each setting in turn, eight ports
// together against each alone, and then, if `pty` is set, similar searches against kt26sim. The
// same eight settings serve both the virtual and the real runs, so their ratios can be compared.
void find(const std::string& simPath, bool pty) {
    const auto order = LineSearchOrder();
    const std::int64_t allowance = FindOptions::kDefaultAllowanceUs;
    const double boundS = double(WorstCaseUs(order, allowance)) / 1e6;
    std::printf("find: %zu line settings a port (10 rates the PC side can use x 3 parities x 2 "
                "stop bits), %lld ms allowance a try\n",
                order.size(), static_cast<long long>(allowance / 1000));
    std::printf("  stated worst case on one port: %zu tries, %.2f s (59 misses, the hit and its 4 "
                "reads, each at most request + reply wire time + allowance + 3.5 characters)\n",
                order.size(), boundS);
    // A module at each of the settings in turn.
    double maxS = 0;
    int maxTries = 0;
    std::string slowest;
    for (const LineSettings& s : order) {
        int tries = 0;
        // With `all` false the search may end at the hit, so the time depends on where the setting
        // stands in the order. That is why every setting is tried to find the maximum.
        const double t = double(findOnVirtualTime({s}, false, tries)) / 1e6;
        maxTries = std::max(maxTries, tries);
        // Strictly greater, so among equal times the setting that comes first in the order is
        // named.
        if (t > maxS) {
            maxS = t;
            slowest = LineText(s).toStdString();
        }
    }
    std::printf("  virtual time, a module at each of the %zu settings in turn: at most %d tries "
                "and %.2f s (at %s), %.3f of the stated worst case\n",
                order.size(), maxTries, maxS, slowest.c_str(), maxS / boundS);
    std::printf("figure commission.find.worst_case_stated_s %.2f s\n", boundS);
    std::printf("figure commission.find.virtual_max_s %.2f s\n", maxS);
    std::printf("figure commission.find.virtual_max_tries %d tries\n", maxTries);
    std::printf("ratio commission.find_to_stated_worst commission.find.virtual_max_s "
                "commission.find.worst_case_stated_s ≤ 1\n");
    // A fixed seed, so repeated runs pick the same settings and their figures can be compared. The
    // kt26sim part draws on from the same generator, so a change in the number of draws here
    // changes its modules too.
    QRandomGenerator random(20261231);
    std::vector<LineSettings> eight;
    for (int i = 0; i < 8; ++i) {
        // bounded() excludes its upper limit, so the index stays within the order. The draws are
        // independent, and two ports may get the same setting.
        eight.push_back(order[std::size_t(random.bounded(int(order.size())))]);
    }
    QStringList eightText;
    for (const LineSettings& s : eight) {
        eightText << LineText(s);
    }
    std::printf("  the 8 ports' modules: %s\n", qPrintable(eightText.join(", ")));
    int tries = 0;
    double aloneS = 0;
    for (const LineSettings& s : eight) {
        // `all` is true here as in the run of eight, so both sides of the ratio go through the
        // full list.
        aloneS = std::max(aloneS, double(findOnVirtualTime({s}, true, tries)) / 1e6);
    }
    // Ports searched at the same time give a ratio near 1. One after another, eight ports of equal
    // length would give about 8, far above the limit of 1.2.
    const double eightS = double(findOnVirtualTime(eight, true, tries)) / 1e6;
    std::printf("  virtual time, 8 ports side by side, --all (each port through all %zu): %.2f s; "
                "slowest port alone %.2f s; ratio %.3f\n",
                order.size(), eightS, aloneS, eightS / aloneS);
    std::printf("figure commission.find.eight_ports_virtual_s %.2f s\n", eightS);
    std::printf("figure commission.find.slowest_port_virtual_s %.2f s\n", aloneS);
    std::printf("ratio commission.eight_ports_to_slowest commission.find.eight_ports_virtual_s "
                "commission.find.slowest_port_virtual_s ≤ 1.2\n");
    if (!pty) {
        std::printf("\n");
        return;
    }
    std::vector<FindHit> hits;
    for (int i = 0; i < 3; ++i) {
        const LineSettings s = order[std::size_t(random.bounded(int(order.size())))];
        const double ms = findOnPty(simPath, {s}, false, hits);
        // The text qPrintable() points to belongs to a temporary that lives until this printf
        // returns, so it must not be kept in a variable for later use.
        std::printf("  kt26sim, one port, module at %s: %.2f s, found at %s\n",
                    qPrintable(LineText(s)), ms / 1000.0,
                    hits.empty() ? "nothing" : qPrintable(LineText(hits[0].settings.line)));
    }
    // A pty keeps no parity: the slowest a module there can be found is at 300 bit/s with 2
    // stop bits, the first try at 8N2.
    const double lastMs = findOnPty(simPath, {LineSettings{300, P::Odd, 2}}, false, hits);
    std::printf("  kt26sim, one port, module at 300 8O2: %.2f s, found at %s\n", lastMs / 1000.0,
                hits.empty() ? "nothing" : qPrintable(LineText(hits[0].settings.line)));
    double slowestAloneMs = 0;
    for (const LineSettings& s : eight) {
        // `hits` is overwritten by each search, so the number of answers printed below belongs to
        // the run of eight alone.
        slowestAloneMs = std::max(slowestAloneMs, findOnPty(simPath, {s}, true, hits));
    }
    const double eightMs = findOnPty(simPath, eight, true, hits);
    std::printf("  kt26sim, 8 pinned ports side by side, --all: %.2f s, %zu answers; slowest port "
                "alone %.2f s; ratio %.3f\n\n",
                eightMs / 1000.0, hits.size(), slowestAloneMs / 1000.0, eightMs / slowestAloneMs);
    std::printf("figure commission.find.eight_ports_pty_s %.2f s\n", eightMs / 1000.0);
    std::printf("figure commission.find.slowest_port_pty_s %.2f s\n", slowestAloneMs / 1000.0);
    std::printf("ratio commission.eight_ports_to_slowest_pty commission.find.eight_ports_pty_s "
                "commission.find.slowest_port_pty_s ≤ 1.2\n");
}

} // namespace

int main(int argc, char** argv) {
    bench::defaultToOffscreen();
    bench::PrivateConfig config;
    QCoreApplication app(argc, argv);
    // --virtual-only: no kt26sim at all; --quick: the apply on kt26sim too, the search on
    // virtual time only (for bench/compare's repeated runs).
    const bool quick = bench::flag(argc, argv, "quick");
    const bool pty = !bench::flag(argc, argv, "virtual-only");
    applyOnVirtualTime();
    if (pty) {
        applyOnPty(KT26_SIM_PATH);
    }
    // --quick reaches find() as `pty` false although the apply above did use kt26sim, so the
    // search then prints its virtual figures and returns.
    find(KT26_SIM_PATH, pty && !quick);
    // The exit code is 0 even if an apply was not verified or a ratio is over its limit; the
    // outcome has to be read from the printed lines.
    return 0;
}
