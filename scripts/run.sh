#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, starts the virtual module and then the tool. Ending the
# tool ends the virtual module.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/deps.sh
kt26_install_deps "${kt26_packages[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

sim_pid=
if [ -x build/kt26sim ]; then
    ready=$(mktemp)
    build/kt26sim "$@" >"$ready" 2>/dev/null &
    sim_pid=$!
    trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; rm -f "$ready"' EXIT
    for _ in $(seq 50); do
        [ -s "$ready" ] && break
        sleep 0.1
    done
    cat "$ready"
    echo "Pick that port and the module's rate (9600 bit/s unless you gave --baud), press 打开,"
    echo "then set 通迅地址 to 1 (or 0, the broadcast address) and press any 读取 button."
fi
build/kt26tool
