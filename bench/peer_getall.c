// SPDX-License-Identifier: MIT
// The peer of `kt26ctl get` with every value: one libmodbus process that opens the port and
// sends the requests kt26ctl sends, in its order, each after the reply before (libmodbus keeps
// no silence between them). Usage: kt26_bench_peer_getall DEVICE RATE [twice [silent]]
// "twice" sends each one-register read a second time, as kt26ctl does to tell its answer from
// a frame the module sends by itself; "silent" keeps 3.5 characters (10 bits each) of silence
// after each reply before the next request, as a real line needs. Exit 0 when every request
// was answered; prints the time of the requests alone.
#include <errno.h>
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct Read {
    int function; // 3 holding, 4 input registers
    int address;
    int count;
};

// As `kt26ctl -v get` writes them.
static const struct Read kReads[] = {
    {3, 0x000A, 1}, {3, 0x0005, 1}, {3, 0x0001, 1}, {3, 0x0003, 1}, {3, 0x0008, 1}, {3, 0x0009, 1},
    {3, 0x0007, 1}, {3, 0x0004, 1}, {3, 0x003C, 1}, {3, 0x0050, 1}, {3, 0x000B, 1}, {3, 0x000C, 1},
    {3, 0x0021, 1}, {3, 0x0190, 1}, {3, 0x0334, 2}, {3, 0x0000, 1}, {4, 0x0000, 1}};

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
    const int twice = argc >= 4 && strcmp(argv[3], "twice") == 0;
    const int silent = argc == 5 && strcmp(argv[4], "silent") == 0;
    if (argc != 3 + twice + silent) {
        fprintf(stderr, "usage: %s DEVICE RATE [twice [silent]]\n", argv[0]);
        return 2;
    }
    const double silenceMs = 3.5 * 10 * 1000.0 / atof(argv[2]);
    modbus_t* ctx = modbus_new_rtu(argv[1], atoi(argv[2]), 'N', 8, 1);
    if (ctx == NULL || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        fprintf(stderr, "%s: %s\n", argv[1], modbus_strerror(errno));
        return 1;
    }
    uint16_t regs[2];
    const size_t n = sizeof kReads / sizeof kReads[0];
    size_t sent = 0;
    int failed = 0;
    const double start = nowMs();
    double replied = -1;
    for (size_t i = 0; i < n; ++i) {
        const struct Read* r = &kReads[i];
        for (int k = 0; k < (twice && r->count == 1 ? 2 : 1); ++k, ++sent) {
            if (silent && replied >= 0) {
                const double wait = replied + silenceMs - nowMs();
                if (wait > 0) {
                    const struct timespec t = {0, (long)(wait * 1e6)};
                    nanosleep(&t, NULL);
                }
            }
            const int got = r->function == 3
                                ? modbus_read_registers(ctx, r->address, r->count, regs)
                                : modbus_read_input_registers(ctx, r->address, r->count, regs);
            if (got != r->count) {
                fprintf(stderr, "read %zu (0x%04X): %s\n", i, r->address, modbus_strerror(errno));
                failed = 1;
            }
            replied = nowMs();
        }
    }
    printf("requests %zu took %.3f ms\n", sent, nowMs() - start);
    modbus_close(ctx);
    modbus_free(ctx);
    return failed;
}
