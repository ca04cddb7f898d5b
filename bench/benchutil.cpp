// SPDX-License-Identifier: MIT
#include "bench/benchutil.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Turns timing samples into summary figures, reads this process's memory and CPU use, runs the Qt
// event loop for bounded times, and starts child programs with posix_spawn. Children are given
// this process's environ, so variables set with qputenv by PrivateConfig or defaultToOffscreen
// reach them only when set before the spawn. SimProcess reports a failed start through ready(),
// not by throwing, so callers check that before they use its port.
extern char** environ;

namespace kt26::bench {

double msSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Works on its own copy because it sorts. An empty set returns all zeros with count 0, which keeps
// front() and back() off an empty vector.
Figures figuresOf(std::vector<double> samples) {
    Figures f;
    f.count = samples.size();
    if (samples.empty()) {
        return f;
    }
    std::sort(samples.begin(), samples.end());
    // Nearest rank: the p-th percentile is the ceil(p/100 * n)-th smallest sample.
    auto rank = [&](double p) {
        // 30 samples give 28.5, so rank 29 and index 28; 7 samples give 6.65, so rank 7, the
        // maximum. The clamp keeps the rank within 1..n before 1 is taken off.
        const auto k = static_cast<std::size_t>(std::ceil(p / 100.0 * double(samples.size())));
        return samples[std::clamp<std::size_t>(k, 1, samples.size()) - 1];
    };
    f.min = samples.front();
    // An even count averages the two middle samples: 1, 2, 3, 10 give 2.5.
    f.median = samples.size() % 2 == 1
                   ? samples[samples.size() / 2]
                   : (samples[samples.size() / 2 - 1] + samples[samples.size() / 2]) / 2;
    f.p95 = rank(95);
    f.max = samples.back();
    return f;
}

std::string describe(const Figures& f) {
    char line[160];
    std::snprintf(line, sizeof line, "n=%zu min=%.1f median=%.1f p95=%.1f max=%.1f", f.count, f.min,
                  f.median, f.p95, f.max);
    return line;
}

long currentRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    long kib = 0;
    while (std::getline(status, line)) {
        if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kib) == 1) {
            break;
        }
    }
    return kib;
}

static double toMs(const timeval& t) {
    return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0;
}

double cpuMs() {
    rusage u{};
    // RUSAGE_SELF covers all threads of this process but no children; a child's time comes from
    // SimProcess::stop().
    getrusage(RUSAGE_SELF, &u);
    return toMs(u.ru_utime) + toMs(u.ru_stime);
}

void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runEventsUntil(const std::function<bool()>& done, int limitMs) {
    // A condition that already holds returns at once, without waiting for the first 5 ms tick.
    if (done()) {
        return true;
    }
    const auto start = SteadyClock::now();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        // The limit is only looked at on a tick, so the wait can overrun it slightly. The result
        // comes from one more call of done(), which must therefore bear being called repeatedly.
        if (done() || msSince(start) > limitMs) {
            loop.quit();
        }
    });
    look.start(5);
    loop.exec();
    return done();
}

PrivateConfig::PrivateConfig() {
    // QTemporaryDir deletes the folder with this object, so it must outlive every program that
    // uses it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    QDir(dir_.path()).mkpath(QStringLiteral("kt26tool/ports"));
}

QString PrivateConfig::portsFolder() const {
    return dir_.path() + QStringLiteral("/kt26tool/ports");
}

void defaultToOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

namespace {

// The pointers lead into the strings of args, which must stay alive and unchanged until the spawn
// has returned.
std::vector<char*> argvOf(const std::vector<std::string>& args) {
    std::vector<char*> out;
    for (const auto& a : args) {
        out.push_back(const_cast<char*>(a.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

SimProcess::SimProcess(const std::string& simPath, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) {
        return;
    }
    std::vector<std::string> all{simPath};
    all.insert(all.end(), args.begin(), args.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Its traffic log would fill a pipe nobody reads.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    auto argv = argvOf(all);
    const int rc = posix_spawn(&pid_, simPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without this the parent would itself hold the pipe's write end, and fgets would never see
    // end of file if the child exits without its ready line.
    close(out[1]);
    if (rc != 0) {
        pid_ = -1;
        close(out[0]);
        return;
    }
    // "kt26sim ready: COM<N> <pty path>"
    FILE* in = fdopen(out[0], "r");
    char line[512] = {};
    if (in && std::fgets(line, sizeof line, in)) {
        char path[400] = {};
        // A line with a COM number but no path would already have set com_, so the else branch
        // puts it back to 0.
        if (std::sscanf(line, "kt26sim ready: COM%d %399s", &com_, path) == 2) {
            pty_ = path;
        } else {
            com_ = 0;
        }
    }
    if (in) {
        std::fclose(in);
    }
}

SimProcess::~SimProcess() {
    stop();
}

std::optional<double> SimProcess::stop() {
    // kill() with 0 or -1 would signal a whole group of processes. It also makes the destructor
    // harmless after an explicit stop().
    if (pid_ <= 0) {
        return std::nullopt;
    }
    kill(pid_, SIGTERM);
    int status = 0;
    rusage u{};
    // Blocks until the child has ended, reaps it and yields the usage of this one child.
    const pid_t done = wait4(pid_, &status, 0, &u);
    pid_ = -1;
    if (done <= 0) {
        return std::nullopt;
    }
    return toMs(u.ru_utime) + toMs(u.ru_stime);
}

int runQuietly(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto argv = argvOf(args);
    pid_t pid = -1;
    // Looks the name up in PATH when it has no slash; args must not be empty, as at(0) throws.
    const int rc = posix_spawnp(&pid, args.at(0).c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string option(int argc, char** argv, const std::string& name, const std::string& fallback) {
    // The name as the last argument has no value and gives the fallback; the first match wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == "--" + name) {
            return argv[i + 1];
        }
    }
    return fallback;
}

bool flag(int argc, char** argv, const std::string& name) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == "--" + name) {
            return true;
        }
    }
    return false;
}

} // namespace kt26::bench
