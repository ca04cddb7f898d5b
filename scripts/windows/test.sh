#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows tests under Wine: builds with build.sh first (Qt from its cache), then
#  1. every virtual-time test built for Windows, through CTest with Wine as its emulator;
#  2. kt26ctl.exe against the Linux kt26sim over modbus-tcp://, over tcp:// through ser2net
#     serving kt26sim's pseudo-terminal, and over tcp:// to kt26sim --tcp;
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
    wine cmd /c exit >/dev/null 2>&1 # the prefix's first program starts its services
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

# --- 2. kt26ctl.exe against the Linux kt26sim over the network ----------------------------------
log "kt26ctl.exe against kt26sim over modbus-tcp:// and tcp://"
linux=$root/build
if [ ! -x "$linux/kt26sim" ]; then
    cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT26_WERROR=ON >/dev/null
    cmake --build "$linux" -j "$jobs" --target kt26sim
fi
new_prefix "$work/ctl"
ctl=$build/tool/cli/kt26ctl.exe
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# Waits for a line matching $2 in file $1, up to 30 s; prints it.
wait_line() {
    local deadline=$((SECONDS + 30))
    while [ $SECONDS -lt $deadline ]; do
        if grep -m1 -E "$2" "$1" 2>/dev/null; then return 0; fi
        sleep 0.2
    done
    echo "test.sh: no line '$2' in $1 within 30 s" >&2
    cat "$1" >&2
    return 1
}
wait_listen() { # port
    local deadline=$((SECONDS + 30))
    until python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $1), 1).close()" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || { echo "test.sh: nothing listens on $1" >&2; return 1; }
        sleep 0.2
    done
}
# A virtual module of its own for each road: its ports folder, its output.
start_sim() { # name args...
    local name=$1
    shift
    mkdir -p "$work/$name"
    XDG_CONFIG_HOME=$work/$name "$linux/kt26sim" "$@" >"$work/$name/out" 2>"$work/$name/err" &
    wait_line "$work/$name/out" '^kt26sim ready: ' >/dev/null
}
fail() { echo "test.sh: $*" >&2; exit 1; }
# expect WHAT PATTERN: the last command's output ($out) holds PATTERN.
expect() {
    grep -qE -- "$2" <<<"$out" || { printf '%s\n' "$out" >&2; fail "$1: no '$2' in the output above"; }
}
run_ctl() { # exit-code args...
    local want=$1
    shift
    local rc=0
    out=$(cd "$work" && wine "$ctl" "$@" 2>&1 | tr -d '\r') || rc=$?
    [ "$rc" -eq "$want" ] || { printf '%s\n' "$out" >&2; fail "kt26ctl.exe $*: exit $rc, expected $want"; }
}

# Every value, a set with its read-back, the profile round and an apply that changes the
# station, then a record and a certificate at the new station.
ctl_road() { # name address
    local name=$1 address=$2
    log "  $name: $address"
    run_ctl 0 -p "$address" get
    expect "get" '^temperature +25\.3 °C'
    expect "get" '^hardware_id +(0x1234|4660)$'
    [ "$(grep -c . <<<"$out")" -eq 17 ] || { printf '%s\n' "$out" >&2; fail "get: not 17 values"; }
    run_ctl 0 -p "$address" set offset=-0.5 sensor_type=0~5V
    expect "set" '^offset +-0\.5 +read back -0\.5'
    expect "set" '^sensor_type +0~5V +read back 0~5V'
    run_ctl 0 -p "$address" get temperature offset
    expect "get after set" '^temperature +24\.8 °C'
    run_ctl 0 -p "$address" profile save "$name-saved.json"
    run_ctl 0 -p "$address" profile diff "$name-saved.json"
    cat >"$work/$name-site.json" <<'JSON'
{
    "format": "kt26tool profile",
    "format_version": 1,
    "values": {
        "lower_limit": "0",
        "offset": "-0.3",
        "sensor_type": "+4~+20MA",
        "station_address": "12",
        "upper_limit": "150"
    }
}
JSON
    run_ctl 5 -p "$address" profile diff "$name-site.json"
    expect "diff" '^station_address +1 +12 '
    run_ctl 0 -p "$address" profile apply "$name-site.json" --verify --record "$name-record.csv" \
        --certificate "$name-cert.pdf"
    expect "apply" 'applied and verified'
    expect "apply" 'station 12'
    run_ctl 0 -p "$address" -a 12 get offset station_address
    expect "get at the new station" '^offset +-0\.3'
    run_ctl 0 -p "$address" -a 12 record --record "$name-record.csv"
    [ "$(wc -l <"$work/$name-record.csv")" -eq 3 ] || fail "$name-record.csv: not a header and two lines"
    grep -q ',0x1234,' "$work/$name-record.csv" || fail "$name-record.csv: no hardware ID 0x1234"
    head -c 5 "$work/$name-cert.pdf" | grep -q '%PDF-' || fail "$name-cert.pdf is no PDF"
}

mb=$(free_port)
start_sim sim-mb --modbus-tcp "$mb"
wait_listen "$mb"
ctl_road modbus "modbus-tcp://127.0.0.1:$mb"

start_sim sim-raw
pty=$(sed -n 's/^kt26sim ready: COM[0-9]* //p' "$work/sim-raw/out")
raw=$(free_port)
printf '%s\n' "connection: &kt26" "  accepter: tcp,127.0.0.1,$raw" \
    "  connector: serialdev,$pty,9600n81,local" >"$work/ser2net.yaml"
ser2net -n -u -c "$work/ser2net.yaml" -P "$work/ser2net.pid" >"$work/ser2net.log" 2>&1 &
wait_listen "$raw"
ctl_road ser2net "tcp://127.0.0.1:$raw"

# kt26sim's own raw TCP port, as a serial server in front of it would serve it.
tcp=$(free_port)
start_sim sim-tcp --tcp "$tcp"
wait_listen "$tcp"
ctl_road sim-tcp "tcp://127.0.0.1:$tcp"

# --- 3. The zip in a fresh prefix, with nothing else installed ----------------------------------
log "the portable zip in a fresh Wine prefix"
unset WINEPATH QT_QPA_FONTDIR
new_prefix "$work/zip"
mkdir -p "$work/unzipped"
unzip -q "dist/kt26tool-$version-windows-x64.zip" -d "$work/unzipped"
ctl=$work/unzipped/kt26tool-$version-windows-x64/kt26ctl.exe
run_ctl 0 --help
expect "--help" 'Usage: .*kt26ctl'
run_ctl 0 -p "modbus-tcp://127.0.0.1:$mb" -a 12 get temperature
expect "get from the zip" '^temperature +25 °C'

# --- 4. The installer, silent -------------------------------------------------------------------
log "the installer: install and uninstall, silent"
new_prefix "$work/setup"
wine "dist/kt26tool-$version-windows-x64-setup.exe" /S
wait_gone() { # path: the uninstaller runs on from a copy of itself
    local deadline=$((SECONDS + 60))
    while [ -e "$1" ]; do
        [ $SECONDS -lt $deadline ] || fail "$1 is still there 60 s after the uninstaller started"
        sleep 0.5
    done
}
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
installed=$user_dir/AppData/Local/Programs/kt26tool
menu_entry="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/KT26调试软件.lnk"
[ -f "$installed/kt26tool.exe" ] && [ -f "$installed/platforms/qwindows.dll" ] ||
    fail "the installer put no kt26tool.exe or platform plugin into $installed"
[ -f "$menu_entry" ] || fail "no Start-menu entry $menu_entry"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\kt26tool'
out=$(wine reg query "$uninstall_key" 2>&1 | tr -d '\r')
expect "the uninstall entry" 'QuietUninstallString.*uninstall\.exe" /S'
ctl=$installed/kt26ctl.exe
run_ctl 0 -p "modbus-tcp://127.0.0.1:$mb" -a 12 get station_address
expect "get from the installed kt26ctl.exe" '^station_address +12$'
wine "$installed/uninstall.exe" /S
wait_gone "$installed"
[ ! -e "$menu_entry" ] || fail "the uninstaller left $menu_entry"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
log "all Windows tests passed"
