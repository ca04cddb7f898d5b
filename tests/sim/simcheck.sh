#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end checks of kt26sim against independent Modbus masters: mbpoll, and
# kt26simprobe for raw frames (address 0, bad CRC, burst timing).
#   simcheck.sh SCENARIO   with SIM, PROBE set; XDG_CONFIG_HOME points at a scratch folder.
set -uo pipefail
: "${SIM:?}" "${PROBE:?}" "${XDG_CONFIG_HOME:?}"
MBPOLL=${MBPOLL:-mbpoll}
ports="$XDG_CONFIG_HOME/kt26tool/ports"
work=$(mktemp -d)
case "$XDG_CONFIG_HOME" in "$HOME/.config" | "$HOME/.config/") echo "refusing the user's own config" && exit 1 ;; esac
rm -rf "$ports" # the scratch folder of this scenario; an earlier run may have left links
sim_pid=
holder_pid=
failures=0

cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
    [ -f "$work/sim.log" ] && sed 's/^/    sim| /' "$work/sim.log" | tail -n 20
}

# start_sim ARGS...: starts kt26sim, waits for its ready line, sets $pty and $com.
start_sim() {
    # Emptied here, not by the background job's redirection: under load the loop below can
    # run before the job does and read the last simulator's line.
    : >"$work/ready"
    "$SIM" "$@" >"$work/ready" 2>"$work/sim.log" &
    sim_pid=$!
    # A whole line, within 20 s: a loaded machine may take seconds to start it.
    for _ in $(seq 400); do
        [ "$(wc -l <"$work/ready")" -ge 1 ] && break
        kill -0 "$sim_pid" 2>/dev/null || break
        sleep 0.05
    done
    local line
    line=$(cat "$work/ready")
    if ! [[ $line =~ ^kt26sim\ ready:\ COM([0-9]+)\ (/dev/pts/[0-9]+)$ ]]; then
        fail "no ready line from kt26sim $* (got '$line')"
        exit 1
    fi
    com=${BASH_REMATCH[1]}
    pty=${BASH_REMATCH[2]}
}

# stop_sim [SIGNAL]: ends kt26sim and checks that it removed its link.
stop_sim() {
    kill "-${1:-TERM}" "$sim_pid"
    wait "$sim_pid"
    local rc=$?
    sim_pid=
    [ "$rc" -eq 0 ] || fail "kt26sim ended with $rc after SIG${1:-TERM}"
    [ ! -e "$ports/com$com" ] && [ ! -L "$ports/com$com" ] || fail "link com$com left behind"
}

# mb [mbpoll options...] [-- values to write]: one poll at 9600 8N1 unless overridden,
# PDU addressing.
mb() {
    local opts=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        opts+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    "$MBPOLL" -m rtu -b 9600 -P none -s 1 -0 -1 -o 0.3 "${opts[@]}" "$pty" "$@" 2>&1
}

# read_reg REG [options]: the value mbpoll shows for register REG, or its error text.
read_reg() {
    local reg=$1
    shift
    local out
    out=$(mb -r "$reg" "$@")
    if [[ $out =~ \[[0-9]+\]:[[:space:]]+(-?[0-9]+) ]]; then
        echo "${BASH_REMATCH[1]}"
    else
        echo "$out" | grep -m1 -E 'failed|error' | sed 's/.*: //'
    fi
}

# expect WHAT ACTUAL EXPECTED
expect() {
    [ "$2" == "$3" ] || fail "$1: got '$2', expected '$3'"
}

probe() { "$PROBE" "$pty" "$@"; }

scenario_registers() {
    start_sim --sensor 0~5V --input 2.5
    # Each row: register, extra mbpoll options, value.
    while read -r reg opts want; do
        # shellcheck disable=SC2086
        expect "read $reg $opts" "$(read_reg "$reg" ${opts//,/ })" "$want"
    done <<'ROWS'
0x0A -t4 253
0x05 -t4 300
0x01 -t4 1
0x03 -t4 5
0x07 -t4 42
0x21 -t4 4660
0x3C -t4 1000
0x00 -t4 49151
0x00 -t3 32768
0x190 -t4 25000
0x334 -t4:int,-B 25000
ROWS
    expect "write offset" "$(mb -r 4 -- 65531 | grep -c 'Written 1 references')" 1
    expect "offset back" "$(read_reg 4)" 65531
    expect "temperature with offset" "$(read_reg 0x0A)" 248
    expect "write lower limit" "$(mb -r 0x50 -- 65436 | grep -c 'Written 1')" 1
    expect "lower limit back" "$(read_reg 0x50)" 65436
    expect "write sensor 4~20 mA" "$(mb -r 7 -- 66 | grep -c 'Written 1')" 1
    # Same 2.5 input, now in mA under a live zero of 4: clamped to the bottom.
    expect "CH1 after type change" "$(read_reg 0x190)" 0
    # Each row: what, register, mbpoll type, value to write or -, the error mbpoll reports.
    while read -r what reg type value want; do
        local write=()
        [ "$value" != - ] && write=(-- "$value")
        out=$(mb -r "$reg" "$type" "${write[@]}")
        [[ $out == *"${want//_/ }"* ]] || fail "$what: expected '${want//_/ }' in: $out"
    done <<'ROWS'
gap_in_map 0x30 -t4 - Illegal_data_address
read_only 0x05 -t4 7 Illegal_data_address
protocol_minus_one 0x0C -t4 65535 Illegal_data_value
unknown_sensor 0x07 -t4 33 Illegal_data_value
coils 0x00 -t0 - Illegal_function
input_register_1 0x01 -t3 - Illegal_data_address
ROWS
    stop_sim INT
}

scenario_line() {
    start_sim --baud 19200 --stop 2
    expect "9600 2 stop" "$(read_reg 1 -b 9600 -s 2)" "Connection timed out"
    expect "19200 1 stop" "$(read_reg 1 -b 19200 -s 1)" "Connection timed out"
    expect "19200 2 stop" "$(read_reg 1 -b 19200 -s 2)" 1
    grep -q 'ignored: PC side at 9600 bit/s' "$work/sim.log" || fail "no log of the ignored request"
    stop_sim
}

scenario_address() {
    start_sim --address 7
    # Expected frames worked out apart from libmodbus (CRC-16, seed FFFF, poly A001).
    # Each row: what, the reply (- for none), the request's bytes before the CRC.
    while read -r what want bytes; do
        [ "$want" == - ] && want=
        # shellcheck disable=SC2086
        got=$(probe 9600 1 $bytes)
        expect "$what" "$got" "${want//_/ }"
    done <<'ROWS'
broadcast_read_address 07_03_02_00_07_71_86 00 03 00 01 00 01
other_station - 01 03 00 01 00 01
bad_crc - --no-crc 07 03 00 01 00 01 00 00
broadcast_exception 07_83_02_20_F0 00 03 00 30 00 01
ROWS
    # A master after an ignored request still gets answers.
    expect "station 7 after others" "$(read_reg 1 -a 7)" 7
    expect "station 1" "$(read_reg 1 -a 1)" "Connection timed out"
    stop_sim
}

scenario_restart() {
    start_sim
    expect "new address stored" "$(mb -r 1 -- 9 | grep -c 'Written 1')" 1
    expect "new rate stored" "$(mb -r 3 -- 6 | grep -c 'Written 1')" 1
    expect "stored address reads back" "$(read_reg 1)" 9
    expect "still at station 1" "$(read_reg 0x0A)" 253
    expect "wrong restart key" "$(read_reg 0x25 -- 1234)" "Illegal data value"
    expect "restart key" "$(mb -r 0x25 -- 21930 | grep -c 'Written 1')" 1
    expect "old settings after restart" "$(read_reg 1)" "Connection timed out"
    expect "new settings after restart" "$(read_reg 1 -a 9 -b 19200)" 9
    stop_sim
}

scenario_reset() {
    start_sim --address 3 --baud 19200 --stop 2
    local start=$SECONDS
    expect "reset within 2 s" "$(mb -a 3 -b 19200 -s 2 -r 0x109 -- 42330 | grep -c 'Written 1')" 1
    expect "reset settings" "$(read_reg 1)" 1
    sleep 2.1
    expect "reset after 2 s" "$(read_reg 0x109 -- 42330)" "Illegal data value"
    expect "restart" "$(mb -r 0x25 -- 21930 | grep -c 'Written 1')" 1
    # The echo the tool confirms, byte for byte.
    expect "reset after restart" "$(probe 9600 1 01 06 01 09 A5 5A)" "01 06 01 09 A5 5A A3 5F"
    [ $((SECONDS - start)) -lt 10 ] || fail "scenario took too long"
    stop_sim
    start_sim --reset-key 0x1234 --restart-key 7
    expect "default reset key refused" "$(read_reg 0x109 -- 42330)" "Illegal data value"
    expect "own reset key" "$(mb -r 0x109 -- 4660 | grep -c 'Written 1')" 1
    expect "own restart key" "$(mb -r 0x25 -- 7 | grep -c 'Written 1')" 1
    stop_sim
}

scenario_faults() {
    start_sim --fault bad-crc
    expect "bad-crc" "$(read_reg 0x0A)" "Invalid CRC"
    expect "bad-crc bytes" "$(probe 9600 1 01 03 00 0A 00 01)" "01 03 02 00 FD 79 3A"
    stop_sim
    start_sim --fault exception
    expect "exception" "$(read_reg 0x0A)" "Slave device or server failure"
    stop_sim
    start_sim --fault no-reply
    expect "no-reply" "$(read_reg 0x0A)" "Connection timed out"
    stop_sim
    start_sim --fault garbage
    got=$(probe 9600 1 01 03 00 0A 00 01)
    [ "$(wc -w <<<"$got")" -eq 7 ] && [ "$got" != "01 03 02 00 FD 79 C5" ] ||
        fail "garbage: got '$got'"
    stop_sim
    start_sim --fault delay --delay-ms 300
    got=$(probe 9600 1 --times --listen 700 01 03 00 0A 00 01)
    [[ $got =~ ^\+([0-9]+)\ 01\ 03\ 02\ 00\ FD\ 79\ C5$ ]] && ((BASH_REMATCH[1] >= 290)) ||
        fail "delay: got '$got'"
    stop_sim
    # A 60 ms gap stays inside the tool's 100 ms framing; 200 ms splits the reply in two.
    for gap in 60 200; do
        start_sim --fault split-reply --gap-ms "$gap"
        got=$(probe 9600 1 --listen 600 01 03 00 0A 00 01 | tr '\n' '|')
        want="01 03 02 00 FD 79 C5|"
        [ "$gap" -eq 200 ] && want="01 03 02|00 FD 79 C5|"
        expect "split-reply gap $gap" "$got" "$want"
        stop_sim
    done
    start_sim --fault flood
    got=$(probe 9600 1 --listen 300)
    [ "$(wc -l <<<"$got")" -eq 1 ] && [ "$(wc -w <<<"$got")" -ge 64 ] ||
        fail "flood: expected one unbroken burst, got '$got'"
    stop_sim
}

scenario_autosend() {
    start_sim --autosend --interval 2
    got=$(probe 9600 1 --listen 700 --gap 50 | sort -u)
    expect "protocol 1 frames" "$got" "01 03 02 00 FD 79 C5"
    # Raw writes: a master awaiting its echo may take an auto-sent frame for it. The first
    # protocol 2 frame follows the echo by 4 ms, which a loaded machine reads as one frame
    # with it: the bytes after the echo are checked, not how the probe cut them.
    got=$(probe 9600 1 --gap 3 --listen 450 01 06 00 0C 00 01 | tr '\n' ' ' | tr -s ' ')
    case " $got" in
    *" 01 06 00 0C 00 01 88 09 "*)
        after=${got#*01 06 00 0C 00 01 88 09 }
        [[ $after =~ ^(01\ 04\ 02\ 28\ 0D\ 66\ F5\ )+$ ]] ||
            fail "protocol 2 frames after the echo: got '$after'"
        ;;
    *) fail "no echo of the switch to protocol 2: got '$got'" ;;
    esac
    got=$(probe 9600 1 --gap 3 --listen 100 01 06 00 0A 00 00)
    [[ $got == *"01 06 00 0A 00 00 A9 C8"* ]] || fail "switch off: got '$got'"
    expect "silent when off" "$(probe 9600 1 --listen 400)" ""
    stop_sim
}

scenario_ports() {
    mkdir -p "$ports"
    ln -s /dev/pts/does-not-exist "$ports/com1" # left by a simulator that died
    ln -s /dev/null "$ports/com2"               # a live device
    start_sim
    expect "dangling link taken over" "$com" 1
    expect "link target" "$(readlink "$ports/com1")" "$pty"
    "$SIM" --com 1 >/dev/null 2>"$work/second.log"
    expect "second simulator on a live link" "$?" 1
    grep -q 'COM1 is taken' "$work/second.log" || fail "no reason given: $(cat "$work/second.log")"
    "$SIM" --com 2 >/dev/null 2>&1
    expect "live device link refused" "$?" 1
    stop_sim INT
    expect "live device link kept" "$(readlink "$ports/com2")" /dev/null
    start_sim --com 42
    expect "--com 42" "$com" 42
    stop_sim
    "$SIM" --fault nonsense >/dev/null 2>&1
    expect "unknown fault" "$?" 2
    "$SIM" --help | grep -q '^  split-reply ' || fail "--help lacks the split-reply line"
}

# kill_sim: SIGKILL, as a crash or an impatient user would: the link stays behind.
kill_sim() {
    kill -KILL "$sim_pid"
    wait "$sim_pid" 2>/dev/null
    sim_pid=
}

# hold_terminal PTY: a terminal's number stays taken while a slave of it is open, so the link
# a killed simulator leaves dangles and no other program's new terminal brings its target back
# to life. Opened by a child, which cannot take the terminal as its controlling one.
hold_terminal() {
    sleep 600 <>"$1" &
    holder_pid=$!
    for _ in $(seq 400); do
        [ "$(readlink "/proc/$holder_pid/fd/0")" = "$1" ] && return
        sleep 0.05
    done
    fail "could not hold $1 open"
}

release_terminal() {
    kill "$holder_pid" 2>/dev/null
    wait "$holder_pid" 2>/dev/null
    holder_pid=
}

links_to() {
    local n=0 l
    for l in "$ports"/com*; do
        [ "$(readlink "$l")" = "$1" ] && n=$((n + 1))
    done
    echo "$n"
}

# Started again after SIGKILL, on the same number, and without one; the system often hands
# the new simulator the same /dev/pts/N, so the stale link points at its own terminal.
scenario_rerun() {
    start_sim --com 7
    local first=$pty
    hold_terminal "$first"
    kill_sim
    expect "link left by SIGKILL" "$(readlink "$ports/com7")" "$first"
    start_sim --com 7
    release_terminal
    expect "--com 7 after SIGKILL" "$com" 7
    expect "link to the new terminal" "$(readlink "$ports/com7")" "$pty"
    local second=$pty
    kill_sim
    start_sim
    expect "one link to the terminal" "$(links_to "$pty")" 1
    if [ "$pty" = "$second" ]; then
        expect "the stale link's number again" "$com" 7
    fi
    stop_sim HUP
}

scenario=${1:?scenario}
"scenario_$scenario"
if [ "$failures" -ne 0 ]; then
    echo "$scenario: $failures failure(s)"
    exit 1
fi
echo "$scenario: passed"
