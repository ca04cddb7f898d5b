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
realtime_jobs=$(( jobs < 4 ? jobs : 4 ))
run_suite() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT26_WERROR=ON "$@"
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
