// Read latency: from the click on Command8 to TC showing the temperature, the real window on
// real time and the real serial backend against kt26sim on a pseudo-terminal; beside it the
// timing model of a read and mbpoll's time for the same read against the same simulator.

#include "benchutil.h"
#include "realwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <random>
#include <sstream>

using namespace kt26;
using namespace kt26::bench;

namespace {

constexpr int kReadLimitMs = 3000;
constexpr double kRequestBytes = 8; // 01 03 00 0A 00 01 A4 08
constexpr double kReplyBytes = 7;   // 01 03 02 hi lo crc crc
constexpr double kBitsPerByte = 10;

// The model: the frames' time on the wire, then up to 50 ms to the poll that reads the reply,
// 100 to 150 ms to the poll that announces it, and Timer1's 300 ms. At 9600 bit/s the 15
// bytes take 15.6 ms, so a read shows between 415.6 and 515.6 ms after the click.
struct Model {
    double wireMs;
    double lowMs;
    double highMs;
};

Model modelAt(int rate) {
    const double wire = (kRequestBytes + kReplyBytes) * kBitsPerByte * 1000.0 / rate;
    return {wire, wire + 0 + 100 + 300, wire + 50 + 150 + 300};
}

struct Samples {
    std::vector<double> shown;    // click to TC showing the value
    std::vector<double> announce; // click to the link's OnComm
    int failed = 0;
};

Samples windowReads(RealWindow& w, int reads, std::mt19937& random) {
    Samples s;
    auto* tc = w.window().control<QLineEdit>(QStringLiteral("TC"));
    Clock::time_point clicked;
    std::optional<double> shownAt;
    std::optional<double> announcedAt;
    QObject::connect(tc, &QLineEdit::textChanged, [&](const QString& t) {
        if (!t.isEmpty() && !shownAt) {
            shownAt = msSince(clicked);
        }
    });
    w.window().oComm()->OnComm.connect([&] { announcedAt = msSince(clicked); });
    // A pause of 20 to 120 ms between reads puts the click at every phase of the 50 ms poll.
    std::uniform_int_distribution<int> pause(20, 120);
    for (int i = 0; i < reads; ++i) {
        runEventsFor(pause(random));
        shownAt.reset();
        announcedAt.reset();
        clicked = Clock::now();
        w.click("Command8");
        if (!runEventsUntil([&] { return shownAt.has_value(); }, kReadLimitMs)) {
            ++s.failed;
            continue;
        }
        s.shown.push_back(*shownAt);
        if (announcedAt) {
            s.announce.push_back(*announcedAt);
        }
    }
    return s;
}

std::vector<double> timedRuns(const std::vector<std::string>& argv, int runs, int& failed) {
    std::vector<double> out;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const int status = runQuietly(argv);
        const double ms = msSince(start);
        if (status == 0) {
            out.push_back(ms);
        } else {
            ++failed;
        }
    }
    return out;
}

std::vector<int> ratesFrom(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');) {
        out.push_back(std::stoi(piece));
    }
    return out;
}

// One rate: the window's reads, then mbpoll's. Returns whether every figure was produced.
bool benchRate(const std::string& simPath, const PrivateConfig& config, int rate, int reads,
               int mbpollReads, std::mt19937& random) {
    SimProcess sim(simPath, {"--baud", std::to_string(rate)});
    if (!sim.ready()) {
        std::printf("rate=%d: kt26sim did not start\n", rate);
        return false;
    }
    const Model m = modelAt(rate);
    Samples s;
    {
        RealWindow w(config.portsFolder());
        if (!w.openPort(sim.com(), rate)) {
            std::printf("rate=%d: COM%d did not open\n", rate, sim.com());
            return false;
        }
        s = windowReads(w, reads, random);
        w.click("cmdClosePort");
    }
    const Figures shown = figuresOf(s.shown);
    int below = 0;
    int above = 0;
    for (double v : s.shown) {
        below += v < m.lowMs;
        above += v > m.highMs;
    }
    std::printf("read rate=%d click-to-TC ms: %s failed=%d\n", rate, describe(shown).c_str(),
                s.failed);
    std::printf("read rate=%d click-to-OnComm ms: %s\n", rate,
                describe(figuresOf(s.announce)).c_str());
    std::printf("read rate=%d model ms: wire=%.1f window=[%.1f, %.1f] below=%d inside=%zu "
                "above=%d p95-minus-upper=%.1f\n",
                rate, m.wireMs, m.lowMs, m.highMs, below, s.shown.size() - below - above, above,
                shown.p95 - m.highMs);
    bool ok = !s.shown.empty();
    if (mbpollReads > 0) {
        int failed = 0;
        // Holding register 0x000A of station 1, once, no parity, as the tool reads it.
        const auto mb =
            timedRuns({"mbpoll", "-m", "rtu", "-a", "1", "-0", "-r", "10", "-c", "1", "-t", "4",
                       "-b", std::to_string(rate), "-P", "none", "-1", sim.ptyPath()},
                      mbpollReads, failed);
        std::printf("read rate=%d mbpoll process ms: %s failed=%d\n", rate,
                    describe(figuresOf(mb)).c_str(), failed);
        ok = ok && !mb.empty();
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    defaultToOffscreen();
    PrivateConfig config;
    QApplication app(argc, argv);
    const std::string simPath = option(argc, argv, "sim", KT26_SIM_PATH);
    const int reads = std::stoi(option(argc, argv, "reads", "200"));
    const int mbpollReads = std::stoi(option(argc, argv, "mbpoll-reads", std::to_string(reads)));
    std::mt19937 random(26);

    bool ok = true;
    for (int rate : ratesFrom(option(argc, argv, "rates", "9600,115200"))) {
        ok = benchRate(simPath, config, rate, reads, mbpollReads, random) && ok;
    }
    if (mbpollReads > 0) {
        int failed = 0;
        const auto spawn = timedRuns({"/bin/true"}, mbpollReads, failed);
        std::printf("process start of /bin/true ms: %s\n", describe(figuresOf(spawn)).c_str());
    }
    return ok ? 0 : 1;
}
