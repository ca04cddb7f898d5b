#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer harnesses with clang and runs each for the given seconds (default 60)
# over a copy of its committed corpus, all harnesses side by side. Fails when any harness
# finds a crash, a sanitizer report, a broken invariant, a timeout or runaway memory.
#   scripts/fuzz.sh <build-dir> [seconds]
# Crash inputs and logs are kept in <build-dir>/fuzz-runs/; add a crash input to
# tests/fuzz/corpus/<harness>/ once it is fixed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/fuzz.sh <build-dir> [seconds]}
seconds=${2:-60}
case $build in /*) ;; *) build=$root/$build ;; esac
cxx=${KT26_FUZZ_CXX:-clang++-14}
# At most this many fuzzing processes at once; the machine is shared.
slots=${KT26_FUZZ_SLOTS:-4}

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKT26_FUZZ=ON >/dev/null
cmake --build "$build" --target kt26_fuzzers -j "$slots"

runs=$build/fuzz-runs
rm -rf "$runs"
mkdir -p "$runs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pids=()
names=()
while read -r name exe corpus; do
    [ -n "$name" ] || continue
    [ -x "$exe" ] || { echo "fuzz: no executable for $name" >&2; exit 1; }
    asan=${ASAN_OPTIONS:-}
    if [ "$name" = fuzz_client ]; then
        # libFuzzer brings its own copy of std::vector<uint8_t>'s assignment, built without
        # the container annotations, and the linker may take it for ours (the engine's byte
        # frames): ASan then calls the bytes that copy has just written past the end.
        asan=${asan:+$asan:}detect_container_overflow=0
    fi
    while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do
        sleep 1
    done
    # The run grows its copy of the corpus, never the committed one.
    mkdir -p "$work/$name"
    cp "$corpus"/* "$work/$name"/
    echo "fuzz: $name for ${seconds}s"
    ASAN_OPTIONS=$asan "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$runs/$name-" "$work/$name" >"$runs/$name.log" 2>&1 &
    pids+=($!)
    names+=("$name")
done <"$build/fuzz-harnesses.txt"

[ ${#names[@]} -gt 0 ] || { echo "fuzz: no harnesses built" >&2; exit 1; }

failed=0
for i in "${!pids[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
        stats=$(grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$runs/$name.log" | tr '\n' ' ')
        echo "fuzz: $name held: $stats"
    else
        failed=1
        echo "fuzz: $name FAILED, log $runs/$name.log" >&2
        tail -n 40 "$runs/$name.log" >&2
    fi
done
exit $failed
