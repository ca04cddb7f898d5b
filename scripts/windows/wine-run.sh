#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine as CTest's emulator: Wine does not pass the host's QT_*
# variables on, but gives a program WINEQT_X as QT_X, so each QT_X is handed over that way.
# QtTest logs through OutputDebugString when no console is attached; QT_FORCE_STDERR_LOGGING
# keeps its output on standard error.
set -euo pipefail
while IFS='=' read -r name _; do
    case $name in
    QT_*) export "WINE$name=${!name}" ;;
    esac
done < <(env)
export WINEQT_FORCE_STDERR_LOGGING=1
exec wine "$@"
