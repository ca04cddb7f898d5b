// SPDX-License-Identifier: MIT
// Read latency: from the click on Command8 to TC showing the temperature, the real window on
// real time and the real serial backend against kt26sim on a pseudo-terminal; beside it the
// timing model of a read and mbpoll's time for the same read against the same simulator.

#include "bench/benchutil.h"
#include "bench/realwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <termios.h>
#include <unistd.h>

using namespace kt26;
using namespace kt26::bench;

namespace {

constexpr int kReadLimitMs = 3000;
constexpr double kRequestBytes = 8;    // 01 03 00 0A 00 01 A4 08
constexpr std::size_t kReplyBytes = 7; // 01 03 02 hi lo crc crc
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
    const double wire = (kRequestBytes + double(kReplyBytes)) * kBitsPerByte * 1000.0 / rate;
    return {wire, wire + 0 + 100 + 300, wire + 50 + 150 + 300};
}

struct Samples {
    std::vector<double> shown;    // click to TC showing the value
    std::vector<double> read;     // click to the poll that read the reply's bytes
    std::vector<double> announce; // that poll to the link's OnComm
    std::vector<double> reply;    // OnComm to TC: Timer1 and the decoding
    int failed = 0;
};

Samples windowReads(RealWindow& w, int reads, std::mt19937& random) {
    Samples s;
    auto* tc = w.window().control<QLineEdit>(QStringLiteral("TC"));
    Clock::time_point clicked;
    std::optional<double> shownAt;
    std::optional<double> readAt;
    std::optional<double> announcedAt;
    QObject::connect(tc, &QLineEdit::textChanged, [&](const QString& t) {
        if (!t.isEmpty() && !shownAt) {
            shownAt = msSince(clicked);
        }
    });
    w.window().oComm()->OnComm.connect([&] { announcedAt = msSince(clicked); });
    // Connected after the link's own receiver, so the poll has read by now.
    w.window().timerPCComm().Tick.connect([&] {
        if (!readAt && w.window().oComm()->DataLen() > 0) {
            readAt = msSince(clicked);
        }
    });
    // A pause of 20 to 120 ms between reads puts the click at every phase of the 50 ms poll.
    std::uniform_int_distribution<int> pause(20, 120);
    for (int i = 0; i < reads; ++i) {
        runEventsFor(pause(random));
        shownAt.reset();
        readAt.reset();
        announcedAt.reset();
        clicked = Clock::now();
        w.click("Command8");
        if (!runEventsUntil([&] { return shownAt.has_value(); }, kReadLimitMs)) {
            ++s.failed;
            continue;
        }
        s.shown.push_back(*shownAt);
        if (readAt && announcedAt) {
            s.read.push_back(*readAt);
            s.announce.push_back(*announcedAt - *readAt);
            s.reply.push_back(*shownAt - *announcedAt);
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

speed_t speedOf(int rate) {
    switch (rate) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    default:
        return B115200;
    }
}

// The same request written straight to the pseudo-terminal and the 7-byte reply awaited with
// poll(): what the line and the simulator take, with no program in between.
std::vector<double> rawRoundTrips(const std::string& pty, int rate, int runs, int& failed) {
    std::vector<double> out;
    const int fd = open(pty.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        failed = runs;
        return out;
    }
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    const speed_t speed = speedOf(rate);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
    usleep(50'000); // the simulator follows the new line settings
    tcflush(fd, TCIOFLUSH);
    const unsigned char request[] = {0x01, 0x03, 0x00, 0x0A, 0x00, 0x01, 0xA4, 0x08};
    for (int i = 0; i < runs; ++i) {
        usleep(20'000);
        const auto start = Clock::now();
        if (write(fd, request, sizeof request) != ssize_t(sizeof request)) {
            ++failed;
            continue;
        }
        std::size_t got = 0;
        unsigned char reply[64];
        while (got < kReplyBytes) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, kReadLimitMs) <= 0) {
                break;
            }
            const ssize_t n = read(fd, reply + got, sizeof reply - got);
            if (n <= 0) {
                break;
            }
            got += std::size_t(n);
        }
        if (got >= kReplyBytes) {
            out.push_back(msSince(start));
        } else {
            ++failed;
        }
    }
    close(fd);
    return out;
}

// "9600,115200"; a piece that is no number is said and left out.
std::vector<int> ratesFrom(const std::string& text) {
    std::vector<int> out;
    for (const QString& piece : QString::fromStdString(text).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int rate = piece.trimmed().toInt(&ok);
        if (ok) {
            out.push_back(rate);
        } else {
            std::printf("--rates: %s is not a rate\n", qPrintable(piece));
        }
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
    std::printf("read rate=%d stage click-to-reading-poll ms (model wire + 0..50): %s\n", rate,
                describe(figuresOf(s.read)).c_str());
    std::printf("read rate=%d stage reading-poll-to-OnComm ms (model 100..150): %s\n", rate,
                describe(figuresOf(s.announce)).c_str());
    std::printf("read rate=%d stage OnComm-to-TC ms (model 300): %s\n", rate,
                describe(figuresOf(s.reply)).c_str());
    std::printf("read rate=%d model ms: wire=%.1f window=[%.1f, %.1f] below=%d inside=%zu "
                "above=%d p95-minus-upper=%.1f\n",
                rate, m.wireMs, m.lowMs, m.highMs, below,
                s.shown.size() - std::size_t(below) - std::size_t(above), above,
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
        failed = 0;
        const auto raw = rawRoundTrips(sim.ptyPath(), rate, mbpollReads, failed);
        const Figures line = figuresOf(raw);
        std::printf("read rate=%d raw request-to-reply on the pty ms: %s failed=%d\n", rate,
                    describe(line).c_str(), failed);
        // A pseudo-terminal has no wire time; the simulator's own turnaround stands for it.
        const Model onPty{line.max, line.min + 400, line.max + 500};
        int lowPty = 0;
        int highPty = 0;
        for (double v : s.shown) {
            lowPty += v < onPty.lowMs;
            highPty += v > onPty.highMs;
        }
        std::printf("read rate=%d model with the pty's round trip for the wire: window=[%.1f, "
                    "%.1f] below=%d inside=%zu above=%d p95-minus-upper=%.1f\n",
                    rate, onPty.lowMs, onPty.highMs, lowPty,
                    s.shown.size() - std::size_t(lowPty) - std::size_t(highPty), highPty,
                    shown.p95 - onPty.highMs);
        ok = ok && !raw.empty();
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
