// SPDX-License-Identifier: MIT
// Idle cost: CPU time of the real window with the port open on kt26sim while nothing is asked,
// so that only the link's 50 ms poll runs; beside it the same window with the port closed.

#include "bench/benchutil.h"
#include "bench/realwindow.h"

#include <QApplication>
#include <cstdio>

using namespace kt26;
using namespace kt26::bench;

namespace {

struct Idle {
    double wallMs = 0;
    double cpuMs = 0;
    int polls = 0;
    double percentOfCore() const { return wallMs > 0 ? 100.0 * cpuMs / wallMs : 0; }
};

Idle measure(RealWindow& w, int seconds) {
    Idle idle;
    const auto id = w.window().timerPCComm().Tick.connect([&] { ++idle.polls; });
    runEventsFor(500); // what opening and the first paint left to do
    const double cpu0 = cpuMs();
    const auto start = SteadyClock::now();
    runEventsFor(seconds * 1000);
    idle.wallMs = msSince(start);
    idle.cpuMs = cpuMs() - cpu0;
    w.window().timerPCComm().Tick.disconnect(id);
    return idle;
}

void print(const char* what, const Idle& idle) {
    std::printf("idle %s: wall=%.0f ms cpu=%.1f ms = %.3f %% of one core, polls=%d\n", what,
                idle.wallMs, idle.cpuMs, idle.percentOfCore(), idle.polls);
    std::printf("figure idle.%s.cpu_percent %.4f %%\nfigure idle.%s.polls %d polls\n", what,
                idle.percentOfCore(), what, idle.polls);
}

} // namespace

int main(int argc, char** argv) {
    defaultToOffscreen();
    PrivateConfig config;
    QApplication app(argc, argv);
    const std::string simPath = option(argc, argv, "sim", KT26_SIM_PATH);
    const int seconds = std::stoi(option(argc, argv, "seconds", "60"));
    const int rate = std::stoi(option(argc, argv, "rate", "9600"));

    SimProcess sim(simPath, {"--baud", std::to_string(rate)});
    if (!sim.ready()) {
        std::printf("kt26sim did not start\n");
        return 1;
    }
    RealWindow w(config.portsFolder());
    print("closed", measure(w, seconds));
    if (!w.openPort(sim.com(), rate)) {
        std::printf("COM%d did not open\n", sim.com());
        return 1;
    }
    const Idle open = measure(w, seconds);
    print("open", open);
    if (const auto simCpu = sim.stop()) {
        std::printf("figure idle.kt26sim.cpu_ms %.1f ms\n", *simCpu);
    }
    // The poll must have run, or nothing was measured.
    return open.polls > 0 ? 0 : 1;
}
