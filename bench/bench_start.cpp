// SPDX-License-Identifier: MIT
// Start-up: the shipped kt26tool launched as a user launches it, from the spawn to its first
// drawn window (the splash) and to the drawn main window, and its whole memory once the
// splash has gone; beside it, in the same run and alternating with it, a bare Qt window of the
// main window's size (kt26_bench_floor) and the same with one line of Chinese text.
//
// Both programs write "kt26-timing drawn <CLOCK_MONOTONIC ns> <class>" to standard error when
// KT26_TIMING=1 (app/starttiming.h); the launcher reads the clock just before the spawn. Memory
// is read from outside, from /proc/<pid>/status: VmRSS (resident now) and VmHWM (its peak).

#include "bench/benchutil.h"
#include "ui/main/layout.h"
#include "ui/main/twips.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace kt26;
using namespace kt26::bench;

namespace {

// Memory is read this long after the main window (the floor's window) was drawn: the splash
// closes itself 0.5 s after it asked for the main window.
constexpr int kSettleMs = 800;
constexpr int kLaunchLimitMs = 15000;

long long monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               SteadyClock::now().time_since_epoch())
        .count();
}

struct Launch {
    bool ok = false;
    double firstDrawnMs = 0;  // the first window drawn
    double targetDrawnMs = 0; // the window of class `target` drawn
    double appMs = 0;         // QApplication made
    long rssKiB = 0;
    long hwmKiB = 0;
};

long statusKiB(pid_t pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(key));
        }
    }
    return 0;
}

// Spawns `args` with KT26_TIMING=1 and reads its timing lines until the window of class
// `target` has been drawn; then reads its memory and ends it.
Launch launch(const std::vector<std::string>& args, const std::string& target) {
    Launch out;
    int err[2];
    if (pipe(err) != 0) {
        return out;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    setenv("KT26_TIMING", "1", 1);
    pid_t pid = -1;
    const long long t0 = monotonicNs();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    if (rc != 0) {
        close(err[0]);
        return out;
    }
    auto ms = [&](long long ns) { return double(ns - t0) / 1e6; };
    std::string pending;
    bool first = true;
    while (!out.ok && ms(monotonicNs()) < kLaunchLimitMs) {
        pollfd p{err[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        char buffer[1024];
        const ssize_t n = read(err[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        pending.append(buffer, std::size_t(n));
        for (auto eol = pending.find('\n'); eol != std::string::npos; eol = pending.find('\n')) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            long long ns = 0;
            char what[200] = {};
            if (std::sscanf(line.c_str(), "kt26-timing app %lld", &ns) == 1) {
                out.appMs = ms(ns);
            } else if (std::sscanf(line.c_str(), "kt26-timing drawn %lld %199s", &ns, what) == 2) {
                if (first) {
                    out.firstDrawnMs = ms(ns);
                    first = false;
                }
                if (target == what) {
                    out.targetDrawnMs = ms(ns);
                    out.ok = true;
                }
            }
        }
    }
    if (out.ok) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        out.rssKiB = statusKiB(pid, "VmRSS:");
        out.hwmKiB = statusKiB(pid, "VmHWM:");
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(err[0]);
    return out;
}

// One pseudo-terminal pinned as COM1, so the window finds a port and shows no message box.
class PinnedPort {
public:
    explicit PinnedPort(const QString& portsFolder) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            const QString link = portsFolder + QStringLiteral("/com1");
            symlink(ptsname(master_), QFile::encodeName(link).constData());
        }
    }
    ~PinnedPort() {
        if (master_ >= 0) {
            close(master_);
        }
    }
    PinnedPort(const PinnedPort&) = delete;
    PinnedPort& operator=(const PinnedPort&) = delete;

private:
    int master_ = -1;
};

void figure(const std::string& name, double value, const char* unit) {
    std::printf("figure %s %.2f %s\n", name.c_str(), value, unit);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = std::stoi(option(argc, argv, "runs", "7"));
    const std::string tool = option(argc, argv, "tool", KT26_TOOL_PATH);
    const std::string floor = option(argc, argv, "floor", KT26_FLOOR_PATH);
    const std::string platform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                                     ? std::string("default")
                                     : qgetenv("QT_QPA_PLATFORM").toStdString();
    PrivateConfig config;
    PinnedPort port(config.portsFolder());
    const std::string width = std::to_string(kClientWidthTwips / kTwipsPerPixel);
    const std::string height = std::to_string(kClientHeightTwips / kTwipsPerPixel);
    const std::string p = "start." + platform + ".";
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const Launch t = launch({tool}, "kt26::frmMain");
        const Launch f = launch({floor, width, height}, "QWidget");
        const Launch x = launch({floor, width, height, "--text"}, "QWidget");
        if (!t.ok || !f.ok || !x.ok) {
            ++failed;
            continue;
        }
        figure(p + "tool.app_ms", t.appMs, "ms");
        figure(p + "tool.splash_drawn_ms", t.firstDrawnMs, "ms");
        figure(p + "tool.main_drawn_ms", t.targetDrawnMs, "ms");
        figure(p + "tool.main_after_splash_ms", t.targetDrawnMs - t.firstDrawnMs, "ms");
        figure(p + "tool.rss_kib", double(t.rssKiB), "KiB");
        figure(p + "tool.hwm_kib", double(t.hwmKiB), "KiB");
        figure(p + "floor.app_ms", f.appMs, "ms");
        figure(p + "floor.drawn_ms", f.firstDrawnMs, "ms");
        figure(p + "floor.rss_kib", double(f.rssKiB), "KiB");
        figure(p + "floor.hwm_kib", double(f.hwmKiB), "KiB");
        figure(p + "floortext.drawn_ms", x.firstDrawnMs, "ms");
        figure(p + "floortext.rss_kib", double(x.rssKiB), "KiB");
        figure(p + "floortext.hwm_kib", double(x.hwmKiB), "KiB");
        std::fflush(stdout);
    }
    std::printf("start runs=%d failed=%d platform=%s\n", runs, failed, platform.c_str());
    return failed < runs ? 0 : 1;
}
