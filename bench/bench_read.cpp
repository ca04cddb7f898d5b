// SPDX-License-Identifier: MIT
// Read latency: from the click on Command8 to TC showing the temperature, the real window on
// real time and the real serial backend against kt26sim on a pseudo-terminal; beside it, the
// same read by the peers against the same simulator in the same run: mbpoll (a process a
// read), pymodbus's client (/usr/bin/python3, one process), libmodbus in this process, and
// the bare request written to the pseudo-terminal.
//
// A pseudo-terminal carries no wire time: the 8 bytes of the request reach kt26sim at once,
// whatever the rate. kt26sim answers after its line has been quiet for 3.5 characters, never
// less than 5 ms (5 ms at 9600 and at 115200 bit/s), and its 7 bytes arrive at once. So on a
// pseudo-terminal a read takes the simulator's silence where a wire has 15.6 ms (9600) or
// 1.3 ms (115200) of bytes on the line.

#include "bench/benchutil.h"
#include "bench/realwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <modbus.h>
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

// The line's part of a read, on a wire: both frames' bytes.
Model wireModelAt(int rate) {
    const double wire = (kRequestBytes + double(kReplyBytes)) * kBitsPerByte * 1000.0 / rate;
    return {wire, wire + 0 + 100 + 300, wire + 50 + 150 + 300};
}

// The same on a pseudo-terminal: kt26sim's silence of 3.5 characters of 11 bits, at least
// 5 ms (its own rule, sim/framer.h), in place of the wire. The simulator counts whole
// milliseconds, so its silence ends up to 1 ms either side.
Model ptyModelAt(int rate) {
    const double silence = std::max(5.0, std::ceil(3.5 * 11 * 1000.0 / rate));
    return {silence, silence - 1 + 0 + 100 + 300, silence + 1 + 50 + 150 + 300};
}

void figure(const std::string& name, double value, const char* unit) {
    std::printf("figure %s %.2f %s\n", name.c_str(), value, unit);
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
    SteadyClock::time_point clicked;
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
        clicked = SteadyClock::now();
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
        const auto start = SteadyClock::now();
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
        const auto start = SteadyClock::now();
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

// libmodbus in this process: the same read, `runs` times, on the simulator's terminal.
std::vector<double> libmodbusReads(const std::string& pty, int rate, int runs, int& failed) {
    std::vector<double> out;
    modbus_t* ctx = modbus_new_rtu(pty.c_str(), rate, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        failed = runs;
        if (ctx) {
            modbus_free(ctx);
        }
        return out;
    }
    modbus_set_response_timeout(ctx, 1, 0);
    for (int i = 0; i < runs; ++i) {
        usleep(20'000);
        std::uint16_t value = 0;
        const auto start = SteadyClock::now();
        if (modbus_read_registers(ctx, 10, 1, &value) == 1) {
            out.push_back(msSince(start));
        } else {
            ++failed;
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return out;
}

// Runs a peer program and copies its "figure" lines to this program's output.
int runPeer(const std::string& command) {
    FILE* in = popen(command.c_str(), "r");
    if (!in) {
        return 0;
    }
    int figures = 0;
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        if (std::strncmp(line, "figure ", 7) == 0) {
            std::fputs(line, stdout);
            ++figures;
        }
    }
    pclose(in);
    return figures;
}

struct Outside {
    int below = 0;
    int inside = 0;
    int above = 0;
};

Outside against(const std::vector<double>& shown, const Model& m) {
    Outside o;
    for (double v : shown) {
        v<m.lowMs ? ++o.below : v> m.highMs ? ++o.above : ++o.inside;
    }
    return o;
}

void printModel(const char* what, int rate, const Model& m, const Outside& o, double p95) {
    std::printf("read rate=%d %s model: line %.1f ms, window [%.1f, %.1f] ms: below=%d "
                "inside=%d above=%d; p95 %.1f ms from the upper bound\n",
                rate, what, m.wireMs, m.lowMs, m.highMs, o.below, o.inside, o.above,
                p95 - m.highMs);
}

// One rate: the window's reads, then the peers'. Returns whether every figure was produced.
bool benchRate(const std::string& simPath, const PrivateConfig& config, int rate, int reads,
               int peerReads, std::mt19937& random) {
    SimProcess sim(simPath, {"--baud", std::to_string(rate)});
    if (!sim.ready()) {
        std::printf("rate=%d: kt26sim did not start\n", rate);
        return false;
    }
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
    const std::string r = "read." + std::to_string(rate) + ".";
    for (double v : s.shown) {
        figure(r + "window.click_to_tc_ms", v, "ms");
    }
    for (std::size_t i = 0; i < s.read.size(); ++i) {
        figure(r + "window.stage_click_to_reading_poll_ms", s.read[i], "ms");
        figure(r + "window.stage_reading_poll_to_oncomm_ms", s.announce[i], "ms");
        figure(r + "window.stage_oncomm_to_tc_ms", s.reply[i], "ms");
    }
    const Figures shown = figuresOf(s.shown);
    std::printf("read rate=%d click-to-TC ms: %s failed=%d\n", rate, describe(shown).c_str(),
                s.failed);
    const Model wire = wireModelAt(rate);
    const Model pty = ptyModelAt(rate);
    const Outside onWire = against(s.shown, wire);
    const Outside onPty = against(s.shown, pty);
    printModel("wire", rate, wire, onWire, shown.p95);
    printModel("pseudo-terminal", rate, pty, onPty, shown.p95);
    figure(r + "window.outside_pty_model_count", onPty.below + onPty.above, "reads");
    figure(r + "window.outside_wire_model_count", onWire.below + onWire.above, "reads");
    bool ok = !s.shown.empty();
    if (peerReads <= 0) {
        return ok;
    }
    int failed = 0;
    // Holding register 0x000A of station 1, once, no parity, as the tool reads it.
    const auto mb = timedRuns({"mbpoll", "-m", "rtu", "-a", "1", "-0", "-r", "10", "-c", "1", "-t",
                               "4", "-b", std::to_string(rate), "-P", "none", "-1", sim.ptyPath()},
                              peerReads, failed);
    for (double v : mb) {
        figure(r + "mbpoll.process_ms", v, "ms");
    }
    std::printf("read rate=%d mbpoll failed=%d\n", rate, failed);
    ok = ok && !mb.empty();
    failed = 0;
    const auto lib = libmodbusReads(sim.ptyPath(), rate, peerReads, failed);
    for (double v : lib) {
        figure(r + "libmodbus.read_ms", v, "ms");
    }
    std::printf("read rate=%d libmodbus failed=%d\n", rate, failed);
    ok = ok && !lib.empty();
    const int py = runPeer("/usr/bin/python3 " KT26_PYMODBUS_PEER " " + sim.ptyPath() + " " +
                           std::to_string(rate) + " " + std::to_string(peerReads));
    std::printf("read rate=%d pymodbus reads=%d\n", rate, py);
    ok = ok && py > 0;
    failed = 0;
    const auto raw = rawRoundTrips(sim.ptyPath(), rate, peerReads, failed);
    for (double v : raw) {
        figure(r + "pty.raw_ms", v, "ms");
    }
    std::printf("read rate=%d raw request-to-reply failed=%d (the simulator's silence: %.0f ms)\n",
                rate, failed, pty.wireMs);
    return ok && !raw.empty();
}

} // namespace

int main(int argc, char** argv) {
    defaultToOffscreen();
    PrivateConfig config;
    QApplication app(argc, argv);
    const std::string simPath = option(argc, argv, "sim", KT26_SIM_PATH);
    const int reads = std::stoi(option(argc, argv, "reads", "200"));
    const int mbpollReads = std::stoi(option(argc, argv, "peer-reads", std::to_string(reads)));
    std::mt19937 random(26);

    bool ok = true;
    for (int rate : ratesFrom(option(argc, argv, "rates", "9600,115200"))) {
        ok = benchRate(simPath, config, rate, reads, mbpollReads, random) && ok;
    }
    if (mbpollReads > 0) {
        int failed = 0;
        for (double v : timedRuns({"/bin/true"}, mbpollReads, failed)) {
            figure("read.process_start_true_ms", v, "ms");
        }
    }
    return ok ? 0 : 1;
}
