// SPDX-License-Identifier: MIT
// kt26simprobe: sends one raw request over a serial device and prints what comes back,
// one line per burst, so tests can see frames that a Modbus master would hide or refuse.
//   kt26simprobe DEVICE BAUD STOPBITS [--no-crc] [--listen MS] [--gap MS] [--times] [HEX...]
// libmodbus appends the CRC unless --no-crc; with no HEX bytes it only listens.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <modbus.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Args {
    const char* device = nullptr;
    int baud = 9600;
    int stopBits = 1;
    bool appendCrc = true;
    int listenMs = 500;
    int gapMs = 100; // the tool's link frames replies at 100 ms of silence
    bool times = false;
    std::vector<std::uint8_t> bytes;
};

long msSince(Clock::time_point t) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

bool parse(int argc, char** argv, Args& a) {
    if (argc < 4)
        return false;
    a.device = argv[1];
    a.baud = std::atoi(argv[2]);
    a.stopBits = std::atoi(argv[3]);
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-crc")
            a.appendCrc = false;
        else if (arg == "--times")
            a.times = true;
        else if ((arg == "--listen" || arg == "--gap") && i + 1 < argc)
            (arg == "--listen" ? a.listenMs : a.gapMs) = std::atoi(argv[++i]);
        else
            a.bytes.push_back(static_cast<std::uint8_t>(std::strtoul(arg.c_str(), nullptr, 16)));
    }
    return a.device != nullptr;
}

void send(modbus_t* ctx, const Args& a) {
    if (a.bytes.empty())
        return;
    if (a.appendCrc)
        modbus_send_raw_request(ctx, a.bytes.data(), static_cast<int>(a.bytes.size()));
    else if (write(modbus_get_socket(ctx), a.bytes.data(), a.bytes.size()) < 0)
        std::perror("write");
}

// Prints each burst as "HEX" (or "+MS HEX" with --times, MS from the request).
void listen(int fd, const Args& a) {
    const auto start = Clock::now();
    std::string line;
    auto lastByte = start;
    for (;;) {
        const long left = a.listenMs - msSince(start);
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min<long>(left, 10))) > 0 && (p.revents & POLLIN)) {
            std::uint8_t buf[256];
            const ssize_t n = read(fd, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                if (line.empty() && a.times)
                    line = "+" + std::to_string(msSince(start));
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", buf[i]);
                line += (line.empty() ? "" : " ") + std::string(hex);
            }
            if (n > 0)
                lastByte = Clock::now();
        }
        if (!line.empty() && msSince(lastByte) >= a.gapMs) {
            std::puts(line.c_str());
            line.clear();
        }
    }
    if (!line.empty())
        std::puts(line.c_str());
}

} // namespace

int main(int argc, char** argv) {
    Args a;
    if (!parse(argc, argv, a)) {
        std::fputs("usage: kt26simprobe DEVICE BAUD STOPBITS [--no-crc] [--listen MS] "
                   "[--gap MS] [--times] [HEX...]\n",
                   stderr);
        return 2;
    }
    modbus_t* ctx = modbus_new_rtu(a.device, a.baud, 'N', 8, a.stopBits);
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "kt26simprobe: cannot open %s: %s\n", a.device,
                     modbus_strerror(errno));
        return 2;
    }
    modbus_flush(ctx); // only what answers our request counts
    send(ctx, a);
    listen(modbus_get_socket(ctx), a);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
