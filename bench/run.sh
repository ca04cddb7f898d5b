#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs every benchmark in full, one after the other, and writes what they print to
# bench/results/<date>.txt. Usage: bench/run.sh [build dir]  (default build-bench, Release).
# Takes about fifteen minutes: 2 x 200 reads, 2 x 60 s idle, a scan of 16 ports in real time.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-bench}" && pwd)
mkdir -p "$here/results"
out="$here/results/$(date -u +%Y%m%dT%H%M%SZ).txt"
export QT_QPA_PLATFORM=offscreen

run() {
    echo "\$ $*"
    "$@" 2>&1 | grep -v '^QStandardPaths: XDG_RUNTIME_DIR'
    echo
}

{
    echo "== machine"
    echo "nproc: $(nproc)"
    grep -m1 'model name' /proc/cpuinfo
    grep MemTotal /proc/meminfo
    echo "load: $(cat /proc/loadavg)"
    echo "commit: $(git -C "$here" rev-parse --short HEAD)"
    echo
    echo "== 1 read latency"
    run "$build/bench/kt26_bench_read" --reads 200 --rates 9600,115200
    echo "== 2 idle cost"
    run "$build/bench/kt26_bench_idle" --seconds 60
    echo "== 3, 4 start-up and memory, offscreen"
    run "$build/bench/kt26_bench_start" --runs 20 --lines 100000
    if command -v xvfb-run >/dev/null; then
        echo "== 4 start-up on an X server (Xvfb)"
        run env QT_QPA_PLATFORM=xcb xvfb-run -a "$build/bench/kt26_bench_start" --runs 10 --lines 0
    fi
    echo "== 3 the program itself: peak memory of kt26tool over its first 4 s (GNU time)"
    cfg=$(mktemp -d)
    # A virtual module pins a port, as a technician's adapter would be there.
    XDG_CONFIG_HOME=$cfg "$build/kt26sim" >"$cfg/sim.out" 2>/dev/null &
    sim=$!
    sleep 1
    run env XDG_CONFIG_HOME="$cfg" /usr/bin/time -f 'kt26tool max RSS %M KiB, cpu %U s user %S s sys' \
        timeout -s INT 4 "$build/kt26tool" || true
    kill "$sim"
    wait "$sim" || true
    rm -rf "$cfg"
    echo "== 5 AppendLog"
    run "$build/bench/kt26_bench_appendlog" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true
    echo "== 6 scan of 16 ports, no module"
    run "$build/bench/kt26_bench_scan" --ports 16 --real-ports 16
} | tee "$out"
echo "written: $out"
