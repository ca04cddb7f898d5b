// SPDX-License-Identifier: MIT
// The client's road against kt26sim on a pseudo-terminal, each figure beside its floor:
//  1. one read through the engine vs the same read by libmodbus in-process on the same pty;
//  2. every readable value through the engine (and `kt26ctl get` as a process) vs the sum of
//     the per-value libmodbus floors;
//  3. `kt26ctl get temperature` as a whole process vs mbpoll reading the same register;
//  4. `kt26ctl watch` idle between readings: context switches of all its threads.
// Blocks of engine and libmodbus reads alternate, so both see the same machine.

#include "bench/benchutil.h"
#include "client/engine.h"
#include "client/moduleclient.h"
#include "client/serialtransport.h"
#include "protocol/catalogue.h"
#include "toolkit/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <modbus.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace kt26;
using namespace kt26::bench;

// Each measurement starts its own simulator process, runs both contenders against its pty path and
// prints one summary. Times are collected as vectors of milliseconds that figuresOf() reduces to
// medians and percentiles; a failed read or run adds no sample. The two rigs live in separate
// scopes, so the engine and libmodbus do not hold rigs on the same pty together. main() repeats
// the single-read and read-all measurements for each bit rate, then compares whole processes, and
// last watches an idle kt26ctl.
extern char** environ;

namespace {

// A Modbus RTU read request is address, function, two bytes of register, two of count and two of
// CRC; a one-register reply is address, function, byte count, two data bytes and CRC. These
// lengths feed only the "on paper" figure.
constexpr double kRequestBytes = 8;
constexpr double kReplyBytes = 7;
// Start bit, eight data bits and one stop bit, matching the no-parity setting both rigs open with.
constexpr double kBitsPerByte = 10;
// kt26sim ends a request at a silence of 3.5 characters, at least 5 ms, then answers at once.
double turnaroundMs(int rate) {
    // The 5 ms minimum governs above 7000 bit/s: at 9600 the silence would be 3.65 ms, so 5 is
    // returned, while at 4800 it is 7.29 ms and stands.
    return std::max(3.5 * kBitsPerByte * 1000.0 / rate, 5.0);
}

// Splits at commas, so "9600,115200" gives two rates and an empty list gives none. std::stoi
// throws on an item that does not start with a number.
std::vector<int> ratesOf(const std::string& list) {
    std::vector<int> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        out.push_back(std::stoi(item));
    }
    return out;
}

// The engine on one open port, read by read.
class EngineRig {
public:
    EngineRig(const std::string& pty, int rate)
        : transport_(QString::fromStdString(pty), {rate, Parity::None, 1}),
          engine_(transport_, clock_), module_(engine_, 1) {
        ok_ = transport_.open() == client::Transport::OpenResult::Open;
    }
    bool ok() const { return ok_; }

    // Submit to done, in ms; nullopt on a failure.
    std::optional<double> read(const catalogue::Entry& entry) {
        // Turns the asynchronous read into a blocking one. The callback has to arrive from inside
        // exec(): a quit() before the loop runs has no effect, and exec() would then go on
        // waiting. The captured locals stay alive because this method does not return before the
        // loop ends.
        QEventLoop loop;
        std::optional<double> ms;
        const auto start = SteadyClock::now();
        module_.read(entry, std::nullopt, [&](const client::ValueResult& v) {
            if (v.ok()) {
                // The clock is read before quit(), so leaving the loop is not part of the time.
                ms = msSince(start);
            }
            loop.quit();
        });
        loop.exec();
        return ms;
    }

    std::optional<double> readAll(const std::vector<const catalogue::Entry*>& entries) {
        QEventLoop loop;
        std::optional<double> ms;
        const auto start = SteadyClock::now();
        module_.readMany(entries, [&](const std::vector<client::ValueResult>& values) {
            const bool all = std::all_of(values.begin(), values.end(),
                                         [](const client::ValueResult& v) { return v.ok(); });
            // The size is checked as well because all_of is true for an empty list; one failed or
            // absent value voids the whole time.
            if (all && values.size() == entries.size()) {
                ms = msSince(start);
            }
            loop.quit();
        });
        loop.exec();
        return ms;
    }

private:
    // Members are built in this order and destroyed in reverse: the engine takes the transport and
    // the clock, and the module client takes the engine, so each must be declared after what it
    // uses.
    RealClock clock_;
    client::SerialTransport transport_;
    client::Engine engine_;
    client::ModuleClient module_;
    bool ok_ = false;
};

// libmodbus in-process: the floor of one request and its reply on this pty.
class ModbusRig {
public:
    ModbusRig(const std::string& pty, int rate) {
        ctx_ = modbus_new_rtu(pty.c_str(), rate, 'N', 8, 1);
        if (ctx_ != nullptr) {
            modbus_set_slave(ctx_, 1);
            // One second and no microseconds is the longest wait for a reply to begin; a silent
            // module therefore costs a failed read, not a hang.
            modbus_set_response_timeout(ctx_, 1, 0);
            ok_ = modbus_connect(ctx_) == 0;
        }
    }
    ~ModbusRig() {
        if (ctx_ != nullptr) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
    }
    // The destructor frees the context, so a copy would free it twice.
    ModbusRig(const ModbusRig&) = delete;
    ModbusRig& operator=(const ModbusRig&) = delete;
    bool ok() const { return ok_; }

    std::optional<double> read(const catalogue::Entry& entry) {
        // Room for two registers; an entry with a larger count must not be passed, as libmodbus
        // writes entry.count values here.
        std::uint16_t regs[2] = {};
        const auto start = SteadyClock::now();
        const int n = entry.readFunction == catalogue::kReadInput
                          ? modbus_read_input_registers(ctx_, entry.reg, entry.count, regs)
                          : modbus_read_registers(ctx_, entry.reg, entry.count, regs);
        const double ms = msSince(start);
        // libmodbus returns the number of registers read, or -1 on error, so a failed read yields
        // no time.
        return n == entry.count ? std::optional<double>(ms) : std::nullopt;
    }

private:
    modbus_t* ctx_ = nullptr;
    bool ok_ = false;
};

// The result points at the catalogue's own entries instead of copying them, so it holds only while
// those entries exist.
std::vector<const catalogue::Entry*> readable() {
    std::vector<const catalogue::Entry*> out;
    for (const catalogue::Entry& e : catalogue::Entries()) {
        if (e.readable()) {
            out.push_back(&e);
        }
    }
    return out;
}

// A pause between reads, so no read starts right on the heels of the last.
void settle() {
    runEventsFor(5);
}

void singleRead(const std::string& sim, int rate, int rounds, int reads) {
    SimProcess module(sim, {"--baud", std::to_string(rate)});
    if (!module.ready()) {
        std::printf("kt26sim did not start at %d\n", rate);
        return;
    }
    const catalogue::Entry& temperature = *catalogue::Find("temperature");
    std::vector<double> engine;
    std::vector<double> floor;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        {
            // The scope destroys this rig before libmodbus opens the same path. Each round opens
            // both anew, so slow drift of the machine falls on both sides.
            EngineRig rig(module.ptyPath(), rate);
            // A rig that did not open skips its reads without counting them in `failed`; the round
            // just adds no samples.
            for (int i = 0; rig.ok() && i < reads; ++i) {
                settle();
                if (auto ms = rig.read(temperature)) {
                    engine.push_back(*ms);
                } else {
                    ++failed;
                }
            }
        }
        {
            ModbusRig rig(module.ptyPath(), rate);
            for (int i = 0; rig.ok() && i < reads; ++i) {
                settle();
                if (auto ms = rig.read(temperature)) {
                    floor.push_back(*ms);
                } else {
                    ++failed;
                }
            }
        }
    }
    const Figures e = figuresOf(engine);
    const Figures f = figuresOf(floor);
    // At 9600 bit/s this is 15 bytes x 10 bits = 150 bits, or 15.625 ms; with the 5 ms turnaround
    // the printed total is about 20.6 ms.
    const double paper = (kRequestBytes + kReplyBytes) * kBitsPerByte * 1000.0 / rate;
    std::printf("single read at %d bit/s (%d rounds of %d, alternating)\n", rate, rounds, reads);
    std::printf("  engine    %s\n", describe(e).c_str());
    std::printf("  libmodbus %s\n", describe(f).c_str());
    std::printf("  p95 ratio %.3f, median ratio %.3f, failed %d\n", e.p95 / f.p95,
                e.median / f.median, failed);
    std::printf("  on paper: wire %.2f ms (+ kt26sim's turnaround %.2f ms = %.2f ms; a pty has no "
                "wire time)\n",
                paper, turnaroundMs(rate), paper + turnaroundMs(rate));
}

struct Spawned {
    pid_t pid = -1;
    int out = -1; // read end of its standard output
};

Spawned spawn(const std::vector<std::string>& args, bool pipeOut) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    // If the pipe cannot be made, the output goes to /dev/null and both descriptors stay -1, so
    // the caller gets -1 as `out`.
    if (pipeOut && pipe(fds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        // posix_spawnp takes non-const pointers; they point into `args`, which outlives the call.
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    Spawned s;
    if (posix_spawnp(&s.pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        // After a failed spawn the stored pid is unspecified, so it is set back to -1.
        s.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (pipeOut) {
        // With the parent's write end closed, the child's exit reaches the reader as end of file;
        // otherwise a read would keep waiting.
        close(fds[1]);
        s.out = fds[0];
    }
    return s;
}

// Launch to exit, in ms; nullopt unless it exits with 0.
std::optional<double> timedRun(const std::vector<std::string>& args) {
    const auto start = SteadyClock::now();
    const int rc = runQuietly(args);
    const double ms = msSince(start);
    return rc == 0 ? std::optional<double>(ms) : std::nullopt;
}

void getAll(const std::string& sim, const std::string& ctl, int rate, int runs) {
    SimProcess module(sim, {"--baud", std::to_string(rate), "--sensor", "+4~+20MA"});
    if (!module.ready()) {
        return;
    }
    const auto entries = readable();
    // Per-value floors: libmodbus, median of `runs` reads of each.
    double floorSum = 0;
    {
        ModbusRig rig(module.ptyPath(), rate);
        for (const catalogue::Entry* e : entries) {
            std::vector<double> one;
            for (int i = 0; i < runs; ++i) {
                settle();
                if (auto ms = rig.read(*e)) {
                    one.push_back(*ms);
                }
            }
            // Medians are taken per value and then added, so one slow read does not raise the
            // floor of the whole set.
            floorSum += figuresOf(one).median;
        }
    }
    std::vector<double> engine;
    {
        EngineRig rig(module.ptyPath(), rate);
        for (int i = 0; rig.ok() && i < runs; ++i) {
            settle();
            if (auto ms = rig.readAll(entries)) {
                engine.push_back(*ms);
            }
        }
    }
    std::vector<double> process;
    const std::vector<std::string> args{ctl,  "-p", module.ptyPath(), "-b", std::to_string(rate),
                                        "get"};
    // These runs include program start, opening the port and exit, which the engine figure above
    // leaves out, though both are divided by the same floor.
    for (int i = 0; i < runs; ++i) {
        if (auto ms = timedRun(args)) {
            process.push_back(*ms);
        }
    }
    const Figures e = figuresOf(engine);
    const Figures p = figuresOf(process);
    std::printf("all %zu readable values at %d bit/s (%d runs)\n", entries.size(), rate, runs);
    std::printf("  sum of per-value libmodbus medians %.2f ms\n", floorSum);
    std::printf("  engine, first request to last reply  %s  median ratio %.3f\n",
                describe(e).c_str(), e.median / floorSum);
    std::printf("  kt26ctl get, launch to exit          %s  median ratio %.3f\n",
                describe(p).c_str(), p.median / floorSum);
}

void processes(const std::string& sim, const std::string& ctl, int runs) {
    // No rate is given to the simulator or to kt26ctl, so both use their defaults, while mbpoll is
    // told 9600; the comparison needs those defaults to agree with it.
    SimProcess module(sim, {});
    if (!module.ready()) {
        return;
    }
    const std::vector<std::string> ours{ctl, "-p", module.ptyPath(), "get", "temperature"};
    // "-1" makes mbpoll read once and exit instead of polling on, and "-0" makes the "-r 10"
    // address count from zero.
    const std::vector<std::string> theirs{"mbpoll", "-m", "rtu", "-b", "9600", "-P",
                                          "none",   "-a", "1",   "-0", "-1",   "-t",
                                          "4",      "-r", "10",  "-c", "1",    module.ptyPath()};
    // A program that does nothing shows how much of the other two times is launching and reaping a
    // process.
    const std::vector<std::string> nothing{"/bin/true"};
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        if (auto ms = timedRun(ours)) {
            a.push_back(*ms);
        }
        if (auto ms = timedRun(theirs)) {
            b.push_back(*ms);
        }
        if (auto ms = timedRun(nothing)) {
            t.push_back(*ms);
        }
    }
    const Figures fa = figuresOf(a);
    const Figures fb = figuresOf(b);
    std::printf("whole process, temperature at 9600 bit/s (%d runs each, alternating)\n", runs);
    std::printf("  kt26ctl get temperature %s\n", describe(fa).c_str());
    std::printf("  mbpoll -r 10 -c 1 -1    %s\n", describe(fb).c_str());
    std::printf("  /bin/true               %s\n", describe(figuresOf(t)).c_str());
    std::printf("  median kt26ctl / mbpoll %.3f\n", fa.median / fb.median);
}

// Adds up both kinds of switch over every thread listed under /proc, so a thread with 12 voluntary
// and 3 nonvoluntary adds 15. The counters run from each thread's start, so callers subtract two
// readings. Returns -1 when the process cannot be listed.
long switchesOf(pid_t pid) {
    long total = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return -1;
    }
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::ifstream status(dir + "/" + e->d_name + "/status");
        for (std::string line; std::getline(status, line);) {
            long n = 0;
            if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %ld", &n) == 1 ||
                std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %ld", &n) == 1) {
                total += n;
            }
        }
    }
    closedir(d);
    return total;
}

bool waitLine(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // Zero is a timeout and a negative result an error. At end of file poll() does report the
    // descriptor, and it is the read() of zero bytes below that returns false.
    if (poll(&p, 1, timeoutMs) <= 0) {
        return false;
    }
    char buf[4096];
    return read(fd, buf, sizeof buf) > 0;
}

// Between two readings of `watch --interval 2`, from 100 ms after one line to 100 ms before
// the next: what its threads did.
void idleWatch(const std::string& sim, const std::string& ctl, int gaps) {
    SimProcess module(sim, {});
    if (!module.ready()) {
        return;
    }
    // One reading more than the gaps, as five gaps lie between six lines; --count also lets the
    // child end by itself, which the waitpid() below relies on.
    const Spawned w = spawn({ctl, "-p", module.ptyPath(), "watch", "temperature", "--interval", "2",
                             "--count", std::to_string(gaps + 1)},
                            true);
    std::vector<double> between;
    std::vector<double> around;
    long last = -1;
    for (int i = 0; i <= gaps; ++i) {
        if (!waitLine(w.out, 5000)) {
            break;
        }
        const long atLine = switchesOf(w.pid);
        // `last` is still -1 at the first line, which has no gap before it to account for.
        if (last >= 0) {
            around.push_back(static_cast<double>(atLine - last));
        }
        if (i == gaps) {
            break;
        }
        usleep(100'000);
        const long from = switchesOf(w.pid);
        usleep(1'800'000);
        last = switchesOf(w.pid);
        between.push_back(static_cast<double>(last - from));
    }
    int status = 0;
    // The pipe stays open until the child has exited, since a write to a closed pipe would end it
    // with SIGPIPE.
    waitpid(w.pid, &status, 0);
    close(w.out);
    std::printf("kt26ctl watch --interval 2, %d gaps\n", gaps);
    std::printf("  context switches, all threads, in the 1.8 s between readings %s\n",
                describe(figuresOf(between)).c_str());
    std::printf("  context switches over the last 0.1 s and the reading itself %s\n",
                describe(figuresOf(around)).c_str());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    PrivateConfig config;
    const std::string sim = KT26_SIM_PATH;
    const std::string ctl = KT26CTL_PATH;
    const int rounds = std::stoi(option(argc, argv, "rounds", "5"));
    const int reads = std::stoi(option(argc, argv, "reads", "40"));
    const int runs = std::stoi(option(argc, argv, "runs", "20"));
    const int gaps = std::stoi(option(argc, argv, "gaps", "5"));
    for (const int rate : ratesOf(option(argc, argv, "rates", "9600,115200"))) {
        singleRead(sim, rate, rounds, reads);
        getAll(sim, ctl, rate, runs);
    }
    processes(sim, ctl, runs);
    // `gaps` of 0 skips this part, which takes about two seconds for each gap.
    if (gaps > 0) {
        idleWatch(sim, ctl, gaps);
    }
    std::fflush(stdout);
    return 0;
}
