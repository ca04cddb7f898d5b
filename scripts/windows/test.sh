#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows tests under Wine: builds with build.sh first (Qt from its cache), then
#  1. every virtual-time test built for Windows, through CTest with Wine as its emulator;
#  2. kt26ctl.exe against the Linux kt26sim over modbus-tcp:// and, through ser2net serving
#     kt26sim's pseudo-terminal, over tcp://;
#  3. the zip unpacked into a fresh Wine prefix, with nothing else there, runs kt26ctl.exe;
#  4. the installer installs and uninstalls silently (/S).
# Serial I/O itself is not tested under Wine: Wine 8.0 cannot wait for a pseudo-terminal's
# events (README, Windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=${KT26_WIN_BUILD:-$root/build-windows}
export KT26_WIN_BUILD=$build
bash scripts/windows/build.sh
# shellcheck source=/dev/null
source "$build/windows.env"
cpus=$(nproc)
jobs=${KT26_JOBS:-$((cpus < 8 ? cpus : 8))}
mingw=x86_64-w64-mingw32
log() { printf '== %s\n' "$*"; }
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# One Wine prefix per part, one wineserver kept for each (test pipes stay open otherwise), no
# menu entries, no Mono or Gecko prompts.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
work=$(mktemp -d /tmp/kt26-wine.XXXXXX)
servers=()
cleanup() {
    local p
    for p in "${servers[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null || true; done
    jobs -p | xargs -r kill 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
new_prefix() { # folder: a fresh prefix with its own wineserver
    export WINEPREFIX=$1
    servers+=("$1")
    mkdir -p "$1"
    wineserver -p
    wineboot -i >/dev/null 2>&1
    # No COM ports but the ones a test makes: Wine maps com1 to /dev/ttyS0 by default.
    rm -f "$WINEPREFIX"/dosdevices/com*
}

# --- 1. The virtual-time tests ------------------------------------------------------------------
log "virtual-time tests under Wine"
new_prefix "$work/tests"
dlls=$(dirname "$(readlink -f "$($mingw-g++-posix -print-file-name=libstdc++-6.dll)")")
pthread=$(dirname "$(readlink -f "$($mingw-g++-posix -print-file-name=libwinpthread-1.dll)")")
export WINEPATH="$(winpath "$qt_prefix/bin");$(winpath "$dlls");$(winpath "$pthread")"
# The offscreen platform on Windows reads fonts only from QT_QPA_FONTDIR: the CJK font.
export QT_QPA_FONTDIR=$(winpath /usr/share/fonts/truetype/wqy)
(cd "$build/tool" && ctest --output-on-failure -j "$jobs" --timeout 300)
