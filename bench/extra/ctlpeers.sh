#!/bin/sh
# SPDX-License-Identifier: MIT
# For bench/compare: kt26ctl beside mbpoll and libmodbus as whole processes on kt26sim's
# pseudo-terminals, profile apply beside its floor, --ports 1, 10 and 50 (bench/ctl_peers.py).
# Usage: ctlpeers.sh BUILD_DIR
set -eu
exec "$(dirname "$0")/../ctl_peers.py" "$1" --runs 3
