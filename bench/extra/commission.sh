#!/bin/sh
# SPDX-License-Identifier: MIT
# For bench/compare: a full profile applied with a change of rate and address (virtual time
# and kt26sim) and the search on one port and eight (virtual time), beside their floors
# (kt26_bench_commission). Usage: commission.sh BUILD_DIR
set -eu
"$1/bench/kt26_bench_commission" --quick
