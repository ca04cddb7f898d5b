#!/bin/sh
# SPDX-License-Identifier: MIT
# For bench/compare: the window's Load with 0, 25, 50 and 100 pinned entries beside the opens
# alone (kt26_bench_portload). Usage: portload.sh BUILD_DIR
set -eu
"$1/bench/kt26_bench_portload" --runs 7
