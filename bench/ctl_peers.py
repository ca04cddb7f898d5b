#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""kt26ctl beside its peers, side by side in one run against kt26sim on pseudo-terminals, each
program a whole process: a one-shot read beside mbpoll, every value beside one libmodbus
process sending the same requests, profile apply beside the floor of its transactions, and
--ports with 1, 10 and 50 ports beside as many mbpoll processes at once. Prints "figure NAME
VALUE UNIT" lines (one a sample) and "ratio" lines for bench/compare.

    bench/ctl_peers.py BUILD_DIR [--runs 15]
"""
import json
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RATES = (9600, 115200)
PORTS = (1, 10, 50)
CHAR_BITS = 10  # 8N1


def figure(name, value, unit):
    print("figure %s %.4f %s" % (name, value, unit), flush=True)


class Sims:
    """kt26sim processes, each pinned as COMn in this run's own ports folder."""

    def __init__(self, sim, env, home):
        self.sim, self.env, self.home, self.procs, self.device = sim, env, home, [], {}

    def traffic(self, com):
        return os.path.join(self.home, "sim-com%d.txt" % com)

    def requests(self, coms):
        """Requests the modules have taken so far: their traffic's "rx" lines."""
        n = 0
        for com in coms:
            with open(self.traffic(com), encoding="utf-8", errors="replace") as f:
                n += sum(1 for line in f if " rx " in line)
        return n

    def start(self, com, *options):
        # Its traffic (a line a frame) to a file: the requests a run sent are counted there.
        with open(self.traffic(com), "w", encoding="ascii") as traffic:
            p = subprocess.Popen([self.sim, "--com", str(com), *options], env=self.env,
                                 stdout=subprocess.PIPE, stderr=traffic, text=True)
        self.procs.append(p)
        line = p.stdout.readline()
        m = re.match(r"kt26sim ready: COM(\d+) (\S+)", line)
        if not m:
            raise RuntimeError("kt26sim did not start: %r" % line)
        self.device[com] = m.group(2)

    def stop(self):
        for p in self.procs:
            p.terminate()
        for p in self.procs:
            p.wait()


def timed(argv, env):
    """Wall milliseconds, CPU milliseconds (user + system), exit code, its output and errors."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    p = subprocess.run(argv, env=env, capture_output=True, text=True, check=False)
    wall = (time.monotonic() - start) * 1000
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) * 1000
    return wall, cpu, p.returncode, p.stdout + p.stderr


def together(argvs, env):
    """Starts every program at once; wall milliseconds until the last ends, CPU of all."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    procs = [subprocess.Popen(a, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
             for a in argvs]
    codes = [p.wait() for p in procs]
    wall = (time.monotonic() - start) * 1000
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) * 1000
    return wall, cpu, max(codes)


def mbpoll(device, rate):
    # Holding register 0x000A of station 1, once, 8N1 (mbpoll's own default parity is even).
    return ["mbpoll", "-m", "rtu", "-b", str(rate), "-P", "none", "-a", "1", "-0", "-1", "-t",
            "4", "-r", "10", "-c", "1", device]


def trace(ctl, args, env):
    """The frames of a `kt26ctl -v` run: [(ms, '>' or '<', bytes)]."""
    p = subprocess.run([ctl, "-v"] + args, env=env, capture_output=True, text=True, check=False)
    frames = []
    for line in p.stderr.splitlines():
        m = re.match(r"\s*([0-9.]+) ms\s+([<>?])\s+(.*)$", line)
        if m:
            frames.append((float(m.group(1)), m.group(2), m.group(3).split()))
    return frames


def line_ms(frames, rate):
    """A real line's least time for these frames: their bytes' wire time and 3.5 characters
    of silence between transactions; the module's turnaround is left out."""
    wire = sum(len(f[2]) for f in frames) * CHAR_BITS * 1000 / rate
    silences = (len(frames) // 2 - 1) * 3.5 * CHAR_BITS * 1000 / rate
    return wire + silences


def apply_silences_ms(frames):
    """The silences a real line needs before each request of the apply after the first: 3.5
    characters at 9600 8N1 (10 bits) up to the restart's write to 0x0025, then at 19200 8E1
    (11 bits), where the module answers after it."""
    total, first, restarted = 0.0, True, False
    for _, way, data in frames:
        if way != ">":
            continue
        if not first:
            total += 3.5 * (11 if restarted else 10) * 1000 / (19200 if restarted else 9600)
        first = False
        if data[1:4] == ["06", "00", "25"]:
            restarted = True
    return total


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 15
    ctl = os.path.join(build, "cli", "kt26ctl")
    sim = os.path.join(build, "kt26sim")
    peer = os.path.join(build, "bench", "kt26_bench_peer_getall")
    if shutil.which("mbpoll") is None:
        print("ctl_peers: mbpoll is not installed (scripts/deps.sh installs it)")
        return 1
    home = tempfile.mkdtemp(prefix="kt26-ctl-peers-")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"))
    sims = Sims(sim, env, home)
    try:
        sims.start(1)
        sims.start(2, "--baud", "115200")
        sims.start(3)
        for com in range(11, 11 + max(PORTS)):
            sims.start(com)
        com_of = {9600: 1, 115200: 2}
        lists = {}
        for n in PORTS:
            lists[n] = os.path.join(home, "ports-%d.txt" % n)
            with open(lists[n], "w", encoding="ascii") as f:
                f.write("\n".join("COM%d" % c for c in range(11, 11 + n)) + "\n")
        # The apply's two profiles: 9600 8N1 station 1 to 19200 8E1 station 5 and back.
        saved = os.path.join(home, "saved.json")
        subprocess.run([ctl, "-p", "COM3", "profile", "save", saved], env=env, check=True,
                       capture_output=True)
        with open(saved, encoding="utf-8") as f:
            back = json.load(f)
        back["comments"] = []
        there = json.loads(json.dumps(back))
        there["values"].update(baud_rate="19200", parity="EVEN", station_address="5")
        profiles = []
        for name, profile, at in (("there", there, []),
                                  ("back", back, ["-b", "19200", "--parity", "even", "-a", "5"])):
            path = os.path.join(home, name + ".json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(profile, f, ensure_ascii=False)
            profiles.append(["-p", "COM3"] + at + ["profile", "apply", path, "--verify"])

        # What the runs send: the transactions of an apply, and the silences between frames.
        applied = trace(ctl, profiles[0], env)
        subprocess.run([ctl] + profiles[1], env=env, capture_output=True, check=False)
        transactions = sum(1 for f in applied if f[1] == ">")
        figure("ctl.apply.transactions", transactions, "requests")
        figure("ctl.apply.silences_ms", apply_silences_ms(applied), "ms")
        for rate in RATES:
            frames = trace(ctl, ["-p", "COM%d" % com_of[rate], "-b", str(rate), "get"], env)
            for (t0, d0, _), (t1, d1, _) in zip(frames, frames[1:]):
                if d0 == "<" and d1 == ">":
                    figure("ctl.silence.%d_ms" % rate, t1 - t0, "ms")
            figure("ctl.get_all.%d.wire_and_silences_ms" % rate, line_ms(frames, rate), "ms")
            # The same requests once each, as the peer sends them: what the proof's second
            # request of every one-register read adds on a real line.
            once, last, repeat = [], None, False
            for f in frames:
                if f[1] == ">":
                    repeat = f[2] == last
                    last = f[2]
                if not repeat:
                    once.append(f)
            figure("ctl.get_all.%d.wire_and_silences_once_ms" % rate, line_ms(once, rate), "ms")
            figure("ctl.get_all.%d.transactions" % rate,
                   sum(1 for f in frames if f[1] == ">"), "requests")
            frames = trace(ctl, ["-p", "COM%d" % com_of[rate], "-b", str(rate), "get",
                                 "temperature"], env)
            figure("ctl.get_temperature.%d.wire_and_silences_ms" % rate, line_ms(frames, rate),
                   "ms")

        for _ in range(runs):
            for rate in RATES:
                com = com_of[rate]
                dev = sims.device[com]
                wall, _, code, err = timed([ctl, "-p", "COM%d" % com, "-b", str(rate), "get",
                                            "temperature"], env)
                if code == 0:
                    figure("ctl.get_temperature.%d.kt26ctl_ms" % rate, wall, "ms")
                else:
                    print("kt26ctl get temperature: exit %d: %s" % (code, err.strip()))
                wall, _, code, _ = timed(mbpoll(dev, rate), env)
                if code == 0:
                    figure("ctl.get_temperature.%d.mbpoll_ms" % rate, wall, "ms")
                wall, _, code, err = timed([ctl, "-p", "COM%d" % com, "-b", str(rate), "get"],
                                           env)
                if code == 0:
                    figure("ctl.get_all.%d.kt26ctl_ms" % rate, wall, "ms")
                else:
                    print("kt26ctl get: exit %d: %s" % (code, err.strip()))
                wall, _, code, said = timed([peer, dev, str(rate)], env)
                if code == 0:
                    figure("ctl.get_all.%d.libmodbus_ms" % rate, wall, "ms")
                m = re.search(r"requests (\d+) took ([0-9.]+) ms", said)
                if code == 0 and m:
                    figure("ctl.transaction_floor.%d_ms" % rate,
                           float(m.group(2)) / int(m.group(1)), "ms")
                wall, _, code, _ = timed([peer, dev, str(rate), "twice"], env)
                if code == 0:
                    figure("ctl.get_all.%d.libmodbus_twice_ms" % rate, wall, "ms")
                wall, _, code, _ = timed([peer, dev, str(rate), "twice", "silent"], env)
                if code == 0:
                    figure("ctl.get_all.%d.libmodbus_twice_silent_ms" % rate, wall, "ms")
            for argv in profiles:
                wall, _, code, err = timed([ctl] + argv, env)
                if code == 0:
                    figure("ctl.apply.kt26ctl_ms", wall, "ms")
                else:
                    print("kt26ctl profile apply: exit %d: %s" % (code, err.strip()[-300:]))
            for n in PORTS:
                # CPU a port is one value read; CPU a transaction divides by the requests the
                # modules took in the run: kt26ctl asks a one-register read twice, mbpoll once.
                coms = range(11, 11 + n)
                sent = sims.requests(coms)
                wall, cpu, code, err = timed([ctl, "--ports", lists[n], "get", "temperature"],
                                             env)
                sent = sims.requests(coms) - sent
                if code == 0 and sent > 0:
                    figure("ctl.ports.%d.kt26ctl_ms" % n, wall, "ms")
                    figure("ctl.ports.%d.kt26ctl_cpu_per_port_ms" % n, cpu / n, "ms")
                    figure("ctl.ports.%d.kt26ctl_cpu_per_transaction_ms" % n, cpu / sent, "ms")
                    figure("ctl.ports.%d.kt26ctl_requests" % n, sent, "requests")
                else:
                    print("kt26ctl --ports %d: exit %d, %d requests: %s" % (
                        n, code, sent, err.strip()[-300:]))
                sent = sims.requests(coms)
                wall, cpu, code = together([mbpoll(sims.device[c], 9600) for c in coms], env)
                sent = sims.requests(coms) - sent
                if code == 0 and sent > 0:
                    figure("ctl.ports.%d.mbpoll_ms" % n, wall, "ms")
                    figure("ctl.ports.%d.mbpoll_cpu_per_port_ms" % n, cpu / n, "ms")
                    figure("ctl.ports.%d.mbpoll_cpu_per_transaction_ms" % n, cpu / sent, "ms")
                    figure("ctl.ports.%d.mbpoll_requests" % n, sent, "requests")
    finally:
        sims.stop()
        shutil.rmtree(home, ignore_errors=True)
    for rate in RATES:
        print("ratio ctl.get_temperature_%d_to_mbpoll ctl.get_temperature.%d.kt26ctl_ms "
              "ctl.get_temperature.%d.mbpoll_ms ≤ 0.8" % (rate, rate, rate))
        # The goal's peer reads exactly the requests `kt26ctl -v get` sends.
        print("ratio ctl.get_all_%d_to_libmodbus ctl.get_all.%d.kt26ctl_ms "
              "ctl.get_all.%d.libmodbus_twice_ms ≤ 1.3" % (rate, rate, rate))
        print("ratio ctl.get_all_%d_to_libmodbus_once ctl.get_all.%d.kt26ctl_ms "
              "ctl.get_all.%d.libmodbus_ms" % (rate, rate, rate))
    print("ratio ctl.ports_50_to_1 ctl.ports.50.kt26ctl_ms ctl.ports.1.kt26ctl_ms ≤ 2")
    print("ratio ctl.ports_50_cpu_a_port_to_mbpoll ctl.ports.50.kt26ctl_cpu_per_port_ms "
          "ctl.ports.50.mbpoll_cpu_per_port_ms ≤ 1")
    print("ratio ctl.ports_50_cpu_a_transaction_to_mbpoll "
          "ctl.ports.50.kt26ctl_cpu_per_transaction_ms "
          "ctl.ports.50.mbpoll_cpu_per_transaction_ms ≤ 1")
    return 0


if __name__ == "__main__":
    sys.exit(main())
