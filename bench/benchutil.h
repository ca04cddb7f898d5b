// SPDX-License-Identifier: MIT
#pragma once
// Helpers shared by the benchmark drivers: figures from samples, the process's own accounting,
// a private settings folder, and kt26sim as a child process on a pseudo-terminal.

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kt26::bench {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point start);

// Median, 95th percentile (nearest rank) and maximum of a set of samples.
struct Figures {
    std::size_t count = 0;
    double min = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
};
Figures figuresOf(std::vector<double> samples);
std::string describe(const Figures& f);

// Resident memory of this process now, in KiB (VmRSS of /proc/self/status).
long currentRssKiB();
// User plus system CPU time of this process so far, in milliseconds (getrusage).
double cpuMs();

// Runs the Qt event loop for `ms` milliseconds of real time.
void runEventsFor(int ms);
// Runs the event loop until `done` holds (looked at every few milliseconds) or `limitMs` have
// passed; returns whether it held.
bool runEventsUntil(const std::function<bool()>& done, int limitMs);

// A folder that stands in for XDG_CONFIG_HOME, so no run touches the user's own files. Set
// before QApplication is made.
class PrivateConfig {
public:
    PrivateConfig();
    QString portsFolder() const;

private:
    QTemporaryDir dir_;
};

// Offscreen unless the caller chose a platform.
void defaultToOffscreen();

// kt26sim as a child: started with `args`, its ready line read, ended by SIGTERM.
class SimProcess {
public:
    SimProcess(const std::string& simPath, const std::vector<std::string>& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ready() const { return com_ > 0; }
    int com() const { return com_; }
    const std::string& ptyPath() const { return pty_; }
    // Ends the child and returns its CPU time in milliseconds (wait4).
    std::optional<double> stop();

private:
    pid_t pid_ = -1;
    int com_ = 0;
    std::string pty_;
};

// Runs a program to its end with stdout and stderr on /dev/null; returns its exit status,
// or -1 when it could not start or was killed.
int runQuietly(const std::vector<std::string>& argv);

// The value after `--name` on the command line, or `fallback`.
std::string option(int argc, char** argv, const std::string& name, const std::string& fallback);
bool flag(int argc, char** argv, const std::string& name);

} // namespace kt26::bench
