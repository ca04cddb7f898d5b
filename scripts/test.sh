#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and runs every test: a normal build with warnings as
# errors, then the same under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/deps.sh
kt26_install_deps "${kt26_packages[@]}"

jobs=$(nproc)
# Both builds and the fuzzers take about 5 GB; say so before a build dies of a full disk.
free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "${free_kb:-0}" -lt 6000000 ]; then
    echo "warning: only $((free_kb / 1024)) MB free here; the builds need about 5 GB" >&2
fi
realtime_jobs=$(( jobs < 4 ? jobs : 4 ))
run_suite() {
    local dir=$1
    shift
    # Line tables only (-g1): enough for sanitizer reports and backtraces, and a quarter of
    # the disk; some machines that run this have only a few gigabytes free.
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DKT26_WERROR=ON "$@"
    cmake --build "$dir" -j "$jobs"
    # Tests on virtual time run all at once; the ones on real time (label e2e, sim, bench)
    # measure milliseconds against a live kt26sim, so they get a few cores at a time. Each
    # must pass on its first try: their allowances come from the line's figures, not from
    # how busy the machine is.
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 -LE 'e2e|sim|bench')
    (cd "$dir" && ctest --output-on-failure -j "$realtime_jobs" --timeout 600 -L 'e2e|sim|bench')
}

echo "== normal build =="
run_suite build
echo "== sanitizer build =="
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DKT26_SANITIZE=ON
echo "== brief fuzz runs (clang, libFuzzer with ASan and UBSan) =="
bash scripts/fuzz.sh build-fuzz 60
echo "All test suites passed."
