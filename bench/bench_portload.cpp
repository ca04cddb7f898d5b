// SPDX-License-Identifier: MIT
// Window Load against the number of pinned ports-folder entries: 0, 25, 50 and 100
// pseudo-terminals pinned as COM1..COMn. Beside each, the opens themselves: opening and
// closing the same terminals with QSerialPort alone, the part of the sweep no table can save.
// The goal: Load(n) <= 1.2 x (Load(0) + opens(n)), and the cost per entry flat in n.

#include "bench/benchutil.h"
#include "bench/realwindow.h"

#include <QApplication>
#include <QFile>
#include <QSerialPort>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace kt26::bench;

namespace {

constexpr double kGoalRatio = 1.2;

// n pseudo-terminals pinned as com1..comn; the masters stay open so the slaves exist.
class PinnedTerminals {
public:
    // Stops at the first terminal that can't be had, so com1 up to the last success stay pinned
    // without a gap and slaves_ holds that many names.
    PinnedTerminals(const QString& folder, int n) : folder_(folder) {
        for (int i = 1; i <= n; ++i) {
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
                std::fprintf(stderr, "no pseudo-terminal for COM%d\n", i);
                break;
            }
            masters_.push_back(master);
            // ptsname may return a static buffer that the next call overwrites, so the name is
            // copied at once.
            slaves_.append(QString::fromLocal8Bit(::ptsname(master)));
            QFile::link(slaves_.back(), folder_ + QStringLiteral("/com%1").arg(i));
        }
    }
    // Undoes the pins in the folder the caller passed. QFile::link does not replace an existing
    // name, so com1 has to be gone before the next set can pin it again.
    ~PinnedTerminals() {
        for (int i = 1; i <= slaves_.size(); ++i) {
            QFile::remove(folder_ + QStringLiteral("/com%1").arg(i));
        }
        for (int m : masters_) {
            ::close(m);
        }
    }
    // A copy would remove the same links and close the same descriptors a second time.
    PinnedTerminals(const PinnedTerminals&) = delete;
    PinnedTerminals& operator=(const PinnedTerminals&) = delete;
    const QStringList& slaves() const { return slaves_; }

private:
    QString folder_;
    std::vector<int> masters_;
    QStringList slaves_;
};

double loadMs(const QString& folder) {
    const auto start = SteadyClock::now();
    // The return value is worked out before w is destroyed, so the time covers building and
    // showing the window but not tearing it down.
    RealWindow w(folder); // its show() runs Load
    return msSince(start);
}

// A device that fails to open still adds the time of its attempt, and building each QSerialPort
// counts too.
double opensMs(const QStringList& devices) {
    const auto start = SteadyClock::now();
    for (const QString& d : devices) {
        QSerialPort port(d);
        if (port.open(QIODevice::ReadWrite)) {
            port.close();
        }
    }
    return msSince(start);
}

} // namespace

int main(int argc, char** argv) {
    PrivateConfig config;
    defaultToOffscreen();
    QApplication app(argc, argv);
    const int runs = std::stoi(option(argc, argv, "runs", "7"));
    std::vector<double> none;
    for (int r = 0; r < runs; ++r) {
        // The baseline is taken before anything is pinned, and every later size is judged against
        // its median.
        none.push_back(loadMs(config.portsFolder()));
    }
    for (double v : none) {
        std::printf("figure portload.0.load_ms %.2f ms\n", v);
    }
    const Figures base = figuresOf(none);
    std::printf("load with 0 entries ms: %s\n", describe(base).c_str());
    bool met = true;
    for (int n : {25, 50, 100}) {
        // Lives for one pass of the loop, so its links and masters are gone before the next size
        // starts.
        PinnedTerminals pinned(config.portsFolder(), n);
        std::vector<double> load;
        std::vector<double> opens;
        for (int r = 0; r < runs; ++r) {
            // Loads and bare opens alternate, so a slow spell of the machine falls on both.
            load.push_back(loadMs(config.portsFolder()));
            opens.push_back(opensMs(pinned.slaves()));
        }
        for (int r = 0; r < runs; ++r) {
            std::printf("figure portload.%d.load_ms %.2f ms\nfigure portload.%d.opens_ms %.2f ms\n",
                        n, load[std::size_t(r)], n, opens[std::size_t(r)]);
        }
        const Figures l = figuresOf(load);
        const Figures o = figuresOf(opens);
        // With medians of 100 ms for the base, 50 ms for the opens and 165 ms for the load, this
        // is 165 / 150 = 1.10, within the goal; a load of 190 ms gives 1.27 and misses.
        const double ratio = l.median / (base.median + o.median);
        std::printf("figure portload.%d.load_over_load0_plus_opens %.3f x\n", n, ratio);
        // One size over the goal keeps this false for the rest of the run.
        met = met && ratio <= kGoalRatio;
        std::printf("load with %d entries ms: %s\n", n, describe(l).c_str());
        std::printf("  the %d opens alone ms: %s\n", n, describe(o).c_str());
        std::printf(
            "  per entry beyond Load(0): %.3f ms; load / (load0 + opens) = %.2f (goal <= %.1f)\n",
            (l.median - base.median) / n, ratio, kGoalRatio);
    }
    std::printf("goal %s\n", met ? "met" : "missed");
    // A missed goal shows only in the printed line; the exit status is 0 either way.
    return 0;
}
