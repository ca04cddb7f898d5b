// SPDX-License-Identifier: MIT
// Start-up and memory: from the launch of the process to the splash and to the main window on
// screen, and the peak resident memory after start and after a long monitor; beside the same
// figures of a bare Qt window (kt26_bench_floor) launched the same way.
//
// Without --child this is the launcher: it runs both programs --runs times, alternating, and
// prints the medians. With --child it is the tool, built as its start routine builds it.

#include "app/artwork.h"
#include "app/frmsplash.h"
#include "app/module1.h"
#include "bench/benchutil.h"
#include "bench/exposeclock.h"
#include "link/qtseriallibrary.h"
#include "toolkit/settings.h"
#include "toolkit/timesource.h"
#include "ui/main/frmmain.h"
#include "ui/main/layout.h"
#include "ui/main/widgetmessages.h"
#include "ui/widgets/monitoredit.h"

#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace kt26;
using namespace kt26::bench;

namespace {

// What a send adds to the monitor: two lines.
const QString kMonitorEntry = QStringLiteral("发送: \r\n01 03 00 0A 00 01 A4 08");
// The splash closes itself at 2.0 s; a little after that the start is over.
constexpr int kAfterSplashMs = 300;

// Bytes the C library's heap has handed out.
double heapKiB() {
    return double(mallinfo2().uordblks) / 1024;
}

void appendLines(frmMain& window, int lines) {
    auto* monitor = window.control<MonitorEdit>(QStringLiteral("txtMonitor"));
    const long before = peakRssKiB();
    const double heapBefore = heapKiB();
    const qsizetype charsBefore = monitor->length();
    const auto start = Clock::now();
    for (int i = 0; i < lines / 2; ++i) {
        window.AppendLog(kMonitorEntry);
    }
    const double ms = msSince(start);
    runEventsFor(100); // the repaint of the monitor
    const qsizetype chars = monitor->length() - charsBefore;
    std::printf("lines=%d\nappend_all_ms=%.1f\nmonitor_utf16_kib=%.1f\nrss_before_lines_kib=%ld\n"
                "rss_lines_kib=%ld\nheap_growth_kib=%.1f\n",
                lines, ms, double(chars) * 2 / 1024, before, peakRssKiB(), heapKiB() - heapBefore);
    if (qEnvironmentVariableIsSet("KT26_BENCH_MAPS")) {
        std::fprintf(stderr, "lines=%d mmapped_kib=%.0f\n%s", monitor->lineCount(),
                     double(mallinfo2().hblkhd) / 1024, largestMappings(6).c_str());
    }
}

// The tool as app/main.cpp builds it; the clock notes when its windows are first exposed.
int runTool(int argc, char** argv, int lines) {
    const double entered = msSinceLaunch();
    ExposeClockApp app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kt26tool"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kt26tool"));
    const double appMade = msSinceLaunch();
    QApplication::setWindowIcon(appIcon());
    const double iconMade = msSinceLaunch();

    RealTime time;
    QtSerialLibrary serial;
    QtSettingsStore settings(QStringLiteral("kt26tool"));
    WidgetMessageService messages;

    QPointer<frmMain> mainWindow;
    auto createMain = [&]() -> QWidget* {
        std::printf("main_asked_ms=%.2f\n", msSinceLaunch());
        mainWindow = new frmMain(time, serial, settings, messages);
        std::printf("main_built_ms=%.2f\n", msSinceLaunch());
        mainWindow->setAttribute(Qt::WA_DeleteOnClose);
        messages.setParent(mainWindow);
        mainWindow->show();
        std::printf("main_loaded_ms=%.2f\n", msSinceLaunch());
        return mainWindow;
    };
    std::printf("main_entered_ms=%.2f\n", entered);
    app.onFirstExpose = [&](QWindow* window, double ms) {
        QWidget* w = widgetOf(window);
        if (dynamic_cast<frmSplash*>(w)) {
            std::printf("splash_ms=%.2f\nrss_at_splash_kib=%ld\n", ms, peakRssKiB());
        } else if (w && w == mainWindow) {
            std::printf("main_ms=%.2f\nrss_at_main_kib=%ld\n", ms, peakRssKiB());
        }
    };
    const double splashAsked = msSinceLaunch();
    QPointer<frmSplash> splash = Module1::Main(time, createMain);
    std::printf("app_made_ms=%.2f\nicon_made_ms=%.2f\nsplash_asked_ms=%.2f\nsplash_shown_ms=%.2f\n",
                appMade, iconMade, splashAsked, msSinceLaunch());
    QObject::connect(splash, &QObject::destroyed, [&] {
        QTimer::singleShot(kAfterSplashMs, [&] {
            std::printf("rss_start_kib=%ld\nrss_now_kib=%ld\n", peakRssKiB(), currentRssKiB());
            if (qEnvironmentVariableIsSet("KT26_BENCH_MAPS")) {
                std::fprintf(stderr, "largest mappings after start:\n%s",
                             largestMappings(12).c_str());
            }
            if (mainWindow && lines > 0) {
                appendLines(*mainWindow, lines);
            }
            std::fflush(stdout);
            QApplication::quit();
        });
    });
    const int status = QApplication::exec();
    delete mainWindow;
    delete splash;
    return status;
}

// ---- launcher -------------------------------------------------------------------------------

using Report = std::map<std::string, double>;

// Spawns `args` with the launch time in its environment and reads its key=value lines.
Report launch(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const auto t0 =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    setenv("KT26_BENCH_T0_NS", std::to_string(t0).c_str(), 1);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Report report;
    if (rc == 0) {
        FILE* in = fdopen(out[0], "r");
        char line[256];
        while (in && std::fgets(line, sizeof line, in)) {
            char key[128];
            double value = 0;
            if (std::sscanf(line, "%127[^=]=%lf", key, &value) == 2) {
                report[key] = value;
            }
        }
        if (in) {
            std::fclose(in);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    } else {
        close(out[0]);
    }
    return report;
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

private:
    int master_ = -1;
};

int runLauncher(int argc, char** argv) {
    defaultToOffscreen();
    PrivateConfig config;
    PinnedPort port(config.portsFolder());
    const int runs = std::stoi(option(argc, argv, "runs", "20"));
    const std::string lines = option(argc, argv, "lines", "100000");
    const std::string self = argv[0];
    const std::string floor = option(argc, argv, "floor", KT26_FLOOR_PATH);
    const std::string width = std::to_string(kClientWidthTwips / kTwipsPerPixel);
    const std::string height = std::to_string(kClientHeightTwips / kTwipsPerPixel);

    std::map<std::string, std::vector<double>> tool;
    std::map<std::string, std::vector<double>> bare;
    std::map<std::string, std::vector<double>> text;
    for (int i = 0; i < runs; ++i) {
        for (const auto& [k, v] : launch({self, "--child", "--lines", lines})) {
            tool[k].push_back(v);
        }
        for (const auto& [k, v] : launch({floor, width, height})) {
            bare[k].push_back(v);
        }
        for (const auto& [k, v] : launch({floor, width, height, "--text"})) {
            text[k].push_back(v);
        }
    }
    std::printf("platform=%s runs=%d\n", qgetenv("QT_QPA_PLATFORM").constData(), runs);
    for (const auto& [k, v] : tool) {
        std::printf("tool %s: %s\n", k.c_str(), describe(figuresOf(v)).c_str());
    }
    for (const auto& [k, v] : bare) {
        std::printf("floor %s: %s\n", k.c_str(), describe(figuresOf(v)).c_str());
    }
    for (const auto& [k, v] : text) {
        std::printf("floor+text %s: %s\n", k.c_str(), describe(figuresOf(v)).c_str());
    }
    auto median = [](std::map<std::string, std::vector<double>>& m, const char* key) {
        return m.contains(key) ? figuresOf(m[key]).median : 0.0;
    };
    const double toolRss = median(tool, "rss_start_kib");
    const double floorRss = median(bare, "rss_start_kib");
    const double floorShown = median(bare, "window_ms");
    if (floorRss > 0 && floorShown > 0) {
        std::printf("ratio rss_start tool/floor = %.2f\n", toolRss / floorRss);
        std::printf("ratio rss_start tool/floor+text = %.2f\n",
                    toolRss / median(text, "rss_start_kib"));
        std::printf("ratio rss_now tool/floor = %.2f\n",
                    median(tool, "rss_now_kib") / median(bare, "rss_now_kib"));
        std::printf("ratio splash_ms tool/floor-window = %.2f\n",
                    median(tool, "splash_ms") / floorShown);
        std::printf("main window after splash: %.1f ms\n",
                    median(tool, "main_ms") - median(tool, "splash_ms"));
    }
    if (tool.contains("heap_growth_kib")) {
        std::printf("monitor heap growth %.0f KiB = %.0f bytes a line\n",
                    median(tool, "heap_growth_kib"),
                    median(tool, "heap_growth_kib") * 1024 / median(tool, "lines"));
    }
    if (tool.contains("rss_lines_kib")) {
        const double growth = median(tool, "rss_lines_kib") - median(tool, "rss_before_lines_kib");
        const double textKib = median(tool, "monitor_utf16_kib");
        std::printf("monitor growth %.0f KiB for %.0f KiB of text (UTF-16): %.2f x\n", growth,
                    textKib, textKib > 0 ? growth / textKib : 0.0);
    }
    const bool produced = tool.contains("splash_ms") && tool.contains("main_ms") &&
                          tool.contains("rss_start_kib") && bare.contains("window_ms");
    return produced ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (flag(argc, argv, "child")) {
        return runTool(argc, argv, std::stoi(option(argc, argv, "lines", "0")));
    }
    return runLauncher(argc, argv);
}
