// SPDX-License-Identifier: MIT
// kt26sim: a virtual KT26 module on a pseudo-terminal.
#include "sim/options.h"
#include "sim/pcline.h"
#include "sim/portlink.h"
#include "sim/pseudoterminal.h"
#include "sim/rawtcpport.h"
#include "sim/simulator.h"
#include "sim/tcpgateway.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

using namespace kt26::sim;

namespace {

// Runs one simulated module behind a pseudo-terminal and, when asked, two loopback TCP ports,
// until a signal ends it. main builds the parts in order and hands them to serve, a
// single-threaded loop that lets the simulator advance, writes what is due, then polls and feeds
// arriving bytes back in. The Clock made in main supplies the times, so due times, wake times and
// log lines compare directly. The signal handler shares nothing with the loop but gStop.
volatile std::sig_atomic_t gStop = 0;

// Only sets the flag, as little else is allowed in a handler. serve then returns normally and
// main's destructors run, which is what removes the comN link.
void onSignal(int) {
    gStop = 1;
}

void catchEndSignals() {
    struct sigaction sa {};
    sa.sa_handler = onSignal; // no SA_RESTART: poll() returns and the loop ends
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &sa, nullptr);
    // With SIGPIPE ignored, a vanished reader makes write fail with EPIPE instead of killing the
    // process before its destructors run.
    std::signal(SIGPIPE, SIG_IGN);
}

class Clock {
public:
    std::int64_t nowMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void logLine(std::int64_t ms, const std::string& line) {
    std::fprintf(stderr, "%8lld ms  %s\n", static_cast<long long>(ms), line.c_str());
}

// The master is non-blocking, so a full terminal buffer makes write fail; the rest of the chunk is
// discarded, not queued.
void writeOut(int fd, const Bytes& bytes, std::int64_t nowMs) {
    static bool dropping = false; // say so once, not at every flood chunk
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (!dropping)
            logLine(nowMs, "   dropping output: nobody reads the port");
        dropping = true;
        return;
    }
    // A whole chunk got out, so the next loss is worth a log line again. An empty chunk proves
    // nothing and leaves the flag alone.
    if (!bytes.empty())
        dropping = false;
}

// New PC settings mean the port was (re)opened or changed: what the old setting left
// unread is stale.
void followPcSide(PseudoTerminal& pty, LineSettings& last, const LineSettings& now,
                  std::int64_t nowMs) {
    // serve calls this on each pass; without this test the flush below would eat replies the PC
    // has yet to read.
    if (now == last)
        return;
    pty.dropUnread();
    last = now;
    logLine(nowMs, "PC side now at " + describe(now));
}

// Reads until the non-blocking master is empty. The line settings are fetched again for each
// chunk, since the PC may have changed them after the pass began.
void readRequests(int fd, Simulator& sim, const Clock& clock) {
    std::uint8_t buffer[512];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return;
        sim.receive(std::span(buffer, static_cast<std::size_t>(n)), clock.nowMs(),
                    readPcLine(fd).value_or(LineSettings{}));
    }
}

void serve(PseudoTerminal& pty, Simulator& sim, const Clock& clock, TcpGateway* gateway,
           RawTcpPort* raw) {
    constexpr std::int64_t kLongestSleepMs = 10; // how soon a new PC setting is noticed
    LineSettings pc = readPcLine(pty.master()).value_or(LineSettings{});
    while (gStop == 0) {
        const std::int64_t now = clock.nowMs();
        followPcSide(pty, pc, readPcLine(pty.master()).value_or(LineSettings{}), now);
        sim.advance(now, pc);
        writeOut(pty.master(), sim.takeDue(now), now);
        if (raw)
            raw->advance(sim, now);
        // With nothing scheduled, sleep the full 10 ms.
        auto wake = sim.nextWakeMs().value_or(now + kLongestSleepMs);
        if (raw && raw->nextWakeMs())
            wake = std::min(wake, *raw->nextWakeMs());
        std::vector<pollfd> fds{{pty.master(), POLLIN, 0}};
        if (gateway)
            gateway->addPollFds(fds);
        // Slot 0 is the terminal, then the gateway's entries, then the raw port's. If the gateway
        // adds 2, rawFirst is 3: the gateway gets slots 1 and 2, the raw port the rest.
        const std::size_t rawFirst = fds.size();
        if (raw)
            raw->addPollFds(fds);
        // The clock is read again because the work above took time. A wake 4 ms ahead sleeps 4,
        // one already past sleeps 0, one 5000 ahead sleeps 10. A signal gives -1, which skips the
        // servicing below.
        const int ready = poll(
            fds.data(), fds.size(),
            static_cast<int>(std::clamp<std::int64_t>(wake - clock.nowMs(), 0, kLongestSleepMs)));
        const pollfd& p = fds[0];
        if (ready > 0 && gateway)
            gateway->service(fds.data() + 1, rawFirst - 1, sim, clock.nowMs());
        if (ready > 0 && raw)
            raw->service(fds.data() + rawFirst, fds.size() - rawFirst, clock.nowMs());
        if (ready > 0 && (p.revents & POLLIN) != 0)
            readRequests(pty.master(), sim, clock);
        else if (ready > 0 && p.revents != 0) // hang-up: cannot happen while we hold the slave
            usleep(kLongestSleepMs * 1000);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "kt26sim: %s\nTry kt26sim --help.\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    try {
        // Installed before the link exists, so a signal during setup only sets gStop and the link
        // is still removed.
        catchEndSignals();
        const Clock clock;
        // Destruction runs in reverse order: the link goes while the terminal is still open and
        // its path still ours.
        PseudoTerminal pty;
        PortLink link(portsFolder(), pty.path(), options->com);
        Simulator sim(options->start, options->faults, logLine, clock.nowMs());
        std::unique_ptr<TcpGateway> gateway;
        if (options->modbusTcpPort) {
            gateway = std::make_unique<TcpGateway>(*options->modbusTcpPort, logLine);
            logLine(clock.nowMs(),
                    "Modbus TCP on 127.0.0.1:" + std::to_string(*options->modbusTcpPort));
        }
        logLine(clock.nowMs(),
                "module at " + describe(sim.module().active()) + ", link " + link.path().string());
        std::printf("kt26sim ready: COM%d %s\n", link.number(), pty.path().c_str());
        // Piped stdout is fully buffered, so a script waiting for the ready line would not see it
        // without the flush.
        std::fflush(stdout);
        std::unique_ptr<RawTcpPort> raw;
        if (options->rawTcpPort) {
            raw = std::make_unique<RawTcpPort>(*options->rawTcpPort, logLine);
            logLine(clock.nowMs(), "raw TCP on 127.0.0.1:" + std::to_string(*options->rawTcpPort));
        }
        serve(pty, sim, clock, gateway.get(), raw.get());
        logLine(clock.nowMs(), "ending, link removed");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
