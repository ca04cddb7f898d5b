// SPDX-License-Identifier: MIT
// The scan of ports 1 to 16 with no module: every port opens, nothing answers, so every try
// waits its whole reply wait. Run on virtual time with the fake serial library (the schedule
// the code keeps, exactly) and on real time with the real serial backend over pseudo-terminals
// pinned as COM1 to COMn and the rest of the 16 absent (what it costs on a PC). Beside both,
// two schedules worked out here from their rules, not from the detector's code: the one the
// window's design specifies (a reply wait of the probe's 8 bytes x 4.5, at least 100 ms; the
// port given up when 56000 bit/s does not open) and the mended one the detector keeps (the
// wait also covers the 15-byte answer and the link's announcement; 56000 skipped to the next
// rate).

#include "bench/benchutil.h"
#include "bench/realwindow.h"
#include "testing/fakeseriallibrary.h"
#include "toolkit/clock.h"
#include "toolkit/messages.h"
#include "toolkit/settings.h"
#include "ui/main/frmmain.h"
#include "ui/widgets/monitoredit.h"

#include <QApplication>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace kt26;
using namespace kt26::bench;

namespace {

constexpr int kPorts = 16;
constexpr int kProbeBytes = 8;
constexpr int kAnswerBytes = 15;
// Rates of a port in the order tried; 56000 is not a rate of the link, so its open fails at
// once and the next rate follows.
const std::vector<int> kRates{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};
constexpr int kUnsupportedRate = 56000;
constexpr int kFirstStepMs = 300; // the step timer's interval when the scan starts
constexpr int kReArmMs = 10;

// The mended reply wait: probe and answer on the wire times 4.5, plus the link's 100 ms idle
// gap and two 50 ms polls. At 9600 bit/s: 230 bits, 23.96 ms, x 4.5 = 107.8 -> 108 + 200.
int mendedWaitMs(int rate) {
    const double onWire = (kProbeBytes + kAnswerBytes) * 10.0 / rate * 4.5 * 1000.0;
    return static_cast<int>(std::floor(onWire + 0.5)) + 100 + 2 * 50;
}

// The specified reply wait: the probe alone on the wire times 4.5, at least 100 ms. At 9600
// bit/s: 80 bits, 8.3 ms, x 4.5 = 37.5 ms, so 100 ms; at 300 bit/s 1200 ms.
int specifiedWaitMs(int rate) {
    const double onWire = kProbeBytes * 10.0 / rate * 4.5 * 1000.0;
    return std::max(100, static_cast<int>(std::floor(onWire + 0.5)));
}

struct Design {
    long waitsMs = 0;    // the reply waits alone
    long scheduleMs = 0; // with the first step and the 10 ms steps between tries
    int tries = 0;
};

// `open` ports open at every rate the link knows; the rest of the 16 do not open at all and
// are given up after their first try. At 56000 bit/s the open fails: the specified scan gives
// the port up there, the mended one goes on to 57600 and 115200.
Design scheduleFor(int open, bool mended) {
    Design d;
    d.scheduleMs = kFirstStepMs + long(kPorts - open) * kReArmMs;
    d.tries = kPorts - open;
    for (int p = 0; p < open; ++p) {
        for (int rate : kRates) {
            ++d.tries;
            d.scheduleMs += kReArmMs;
            if (rate == kUnsupportedRate) {
                if (!mended) {
                    break;
                }
                continue;
            }
            const int wait = mended ? mendedWaitMs(rate) : specifiedWaitMs(rate);
            d.waitsMs += wait;
            d.scheduleMs += wait;
        }
    }
    return d;
}

void figure(const std::string& name, double value, const char* unit) {
    std::printf("figure %s %.2f %s\n", name.c_str(), value, unit);
}

int countLines(frmMain& w, const QString& start) {
    const QString text = w.control<MonitorEdit>(QStringLiteral("txtMonitor"))->toPlainText();
    return static_cast<int>(text.count(start));
}

bool scanDone(frmMain& w) {
    return w.control(QStringLiteral("Command1"))->isEnabled() &&
           countLines(w, QStringLiteral("检测完成!")) > 0;
}

// The measured scan beside both schedules for the same ports.
void report(const std::string& what, int open, double ms, int tries) {
    const Design specified = scheduleFor(open, false);
    const Design mended = scheduleFor(open, true);
    std::printf("scan %s, %d ports opening: %.0f ms for %d tries; specified schedule %ld ms for "
                "%d tries; mended %ld ms for %d tries\n",
                what.c_str(), open, ms, tries, specified.scheduleMs, specified.tries,
                mended.scheduleMs, mended.tries);
    const std::string p = "scan." + what + "." + std::to_string(open) + ".";
    figure(p + "ms", ms, "ms");
    figure(p + "tries", tries, "tries");
    figure(p + "specified_ms", double(specified.scheduleMs), "ms");
    figure(p + "specified_tries", specified.tries, "tries");
    figure(p + "mended_ms", double(mended.scheduleMs), "ms");
    figure(p + "mended_tries", mended.tries, "tries");
}

bool virtualScan(int ports) {
    testing::VirtualClock time;
    FakeSerialLibrary serial(time);
    for (int p = 1; p <= ports; ++p) {
        serial.addPort(p);
    }
    MemorySettingsStore settings;
    CapturedMessages messages;
    frmMain w(time, serial, settings, messages);
    w.show();
    const auto cpu0 = cpuMs();
    const std::int64_t start = time.nowMs();
    w.control<QPushButton>(QStringLiteral("Command1"))->click();
    const bool done = time.advanceUntilMs([&] { return scanDone(w); }, 3'600'000);
    const double ms = double(time.nowMs() - start);
    const int tries = countLines(w, QStringLiteral("开始检测"));
    report("virtual", ports, ms, tries);
    std::printf("scan virtual time: %.0f ms of CPU to run it\n", cpuMs() - cpu0);
    return done && tries > 0;
}

// Pseudo-terminals pinned as COM1..COMn, nobody answering on them; the numbers up to 16
// beyond them are pinned to a device that is not there, so the system's own serial ports take
// numbers past the scan.
class PinnedPorts {
public:
    PinnedPorts(const QString& folder, int count) {
        for (int p = count + 1; p <= kPorts; ++p) {
            const QString link = folder + QStringLiteral("/com%1").arg(p);
            symlink("/dev/kt26-bench-absent", QFile::encodeName(link).constData());
        }
        for (int p = 1; p <= count; ++p) {
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
                continue;
            }
            masters_.push_back(master);
            const QString link = folder + QStringLiteral("/com%1").arg(p);
            symlink(ptsname(master), QFile::encodeName(link).constData());
        }
    }
    ~PinnedPorts() {
        for (int m : masters_) {
            close(m);
        }
    }

private:
    std::vector<int> masters_;
};

bool realScan(const PrivateConfig& config, int ports) {
    PinnedPorts pinned(config.portsFolder(), ports);
    RealWindow rw(config.portsFolder());
    frmMain& w = rw.window();
    const auto cpu0 = cpuMs();
    const auto start = SteadyClock::now();
    rw.click("Command1");
    const bool done = runEventsUntil([&] { return scanDone(w); }, 600'000);
    const double ms = msSince(start);
    const int tries = countLines(w, QStringLiteral("开始检测"));
    report("real", ports, ms, tries);
    figure("scan.real." + std::to_string(ports) + ".cpu_percent", 100.0 * (cpuMs() - cpu0) / ms,
           "%");
    return done && tries > 0;
}

} // namespace

int main(int argc, char** argv) {
    defaultToOffscreen();
    PrivateConfig config;
    QApplication app(argc, argv);
    const int ports = std::stoi(option(argc, argv, "ports", std::to_string(kPorts)));
    const int realPorts = std::stoi(option(argc, argv, "real-ports", std::to_string(ports)));
    bool ok = virtualScan(ports);
    if (realPorts > 0) {
        ok = realScan(config, realPorts) && ok;
    }
    return ok ? 0 : 1;
}
