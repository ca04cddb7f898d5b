#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# kt26ctl's bash completion, driven as bash drives it: COMP_WORDS split at blanks and at the
# characters of COMP_WORDBREAKS ('=' among them), COMP_CWORD, COMP_LINE and COMP_POINT; the
# replies are what readline puts in place of the word after the last break. Run with and
# without bash-completion's helpers. Usage: tst_completion.sh COMPLETION-FILE KT26CTL
set -u
completion=$1
PATH=$(dirname "$2"):$PATH
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
failures=0

# The words as readline splits them: a break character is a word of its own, and the word
# at the end of the line (empty after a blank) is the one completed.
split_line() {
    local line=$1 w="" c i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ $c == [[:blank:]] ]]; then
            [[ -n $w ]] && COMP_WORDS+=("$w")
            w=""
        elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then
            [[ -n $w ]] && COMP_WORDS+=("$w")
            COMP_WORDS+=("$c")
            w=""
        else
            w+=$c
        fi
    done
    if [[ -n $w || $line == *[[:blank:]] ]]; then
        COMP_WORDS+=("$w")
    fi
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
}

# line | the replies, sorted, space-separated
cases=(
    "kt26ctl set parity=e|even"
    "kt26ctl set parity=|even none odd"
    "kt26ctl -p COM3 set offset=1 sensor_type=PT|PT100 PT1000"
    "kt26ctl set stop_bits=1|1 1.5"
    "kt26ctl set baud_rate=1|115200 1200 19200"
    "kt26ctl set auto_send=o|off on"
    "kt26ctl set par|parity="
    "kt26ctl ge|get"
    "kt26ctl -p COM3 get temp|temperature"
    "kt26ctl --parity e|even"
    "kt26ctl -b 96|9600"
    "kt26ctl profile s|save"
    "kt26ctl --js|--json"
)

run_cases() {
    local mode=$1 entry line want got
    for entry in "${cases[@]}"; do
        line=${entry%%|*}
        want=${entry#*|}
        split_line "$line"
        COMPREPLY=()
        _kt26ctl kt26ctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
        got=${got% }
        if [[ $got != "$want" ]]; then
            echo "FAIL ($mode): '$line' completes to '$got', not '$want'"
            failures=$((failures + 1))
        else
            echo "PASS ($mode): '$line' -> '$got'"
        fi
    done
}

# shellcheck source=/dev/null
source "$completion"
run_cases "plain bash"

helpers=/usr/share/bash-completion/bash_completion
if [[ -r $helpers ]]; then
    # shellcheck source=/dev/null
    source "$helpers"
    source "$completion"
    run_cases "with bash-completion"
else
    echo "SKIP (with bash-completion): $helpers is not installed"
fi

((failures == 0)) || exit 1
