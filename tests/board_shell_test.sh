#!/usr/bin/env bash
# Runs board-shell as a user would, on the simulated board: the shipped
# procedures with and without their loopback cables, a bad script refused
# whole before any port access, commands from a pipe, and the simulated
# board's refusal of what it does not model.
set -u
shell=${BOARD_SHELL:?path to board-shell}
procedures=${PROCEDURES:?folder of the shipped procedures}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checks=0

check() {  # check NAME EXPECTED ACTUAL
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        echo "FAIL: $1"
        echo "  expected: $2"
        echo "  actual:   $3"
        failures=$((failures + 1))
    fi
}

out() { tr -d '\r' <"$work/out"; }
last_line() { out | tail -n 1; }

# --- The procedures: green with their cables, stopped at the first
# failing line without --------------------------------------------------------
while IFS='|' read -r name options status last; do
    # shellcheck disable=SC2086
    "$shell" $options --trace "$work/trace" "$procedures/$name" >"$work/out" 2>"$work/err"
    check "$name $options: exit status" "$status" $?
    check "$name $options: last line" "${last//PROC/$procedures}" "$(last_line)"
    check "$name $options: nothing on stderr" "" "$(cat "$work/err")"
done <<'CASES'
loopback-ppi|--cable b-to-a --cable c-upper-to-lower|0|loopback-ppi passed
loopback-ppi||1|PROC/loopback-ppi:7: ppi read a gave 0xFF, expected 0x01
loopback-ppi|--cable b-to-a|1|PROC/loopback-ppi:54: ppi read c gave 0x1F, expected 0x11
loopback-ppi|--cable dio-out-to-in|1|PROC/loopback-ppi:7: ppi read a gave 0xFF, expected 0x01
loopback-dio|--cable dio-out-to-in|0|loopback-dio passed
loopback-dio||1|PROC/loopback-dio:6: dio read gave 0xFF, expected 0x01
counter||0|counter passed
counter|--counter-clock 1200000|1|PROC/counter:9: ctr 0 latch gave 0x0204, expected 0x021C..0x0258
CASES
# A failed run stops at its line: nothing after it reached the board.
"$shell" --trace "$work/trace" "$procedures/loopback-dio" >"$work/out"
check "stopped at the first failure: one write, one read" "W 0x300 0x01|R 0x300 0xFF" \
    "$(paste -sd '|' "$work/trace")"

# --- A bad script: every bad line named, exit 2, no port touched ------------
cat >"$work/bad" <<'SCRIPT'
dio write 0x55
dio read == 0x55
dio set 8
ctr 1 load 10
out 0x30C 1
print fine
SCRIPT
"$shell" --trace "$work/trace" "$work/bad" >"$work/out" 2>"$work/err"
check "bad script: exit status" 2 $?
check "bad script: each bad line as FILE:LINE:" \
    "$work/bad:3: dio set: line '8' is outside 0-7|$work/bad:4: ctr 1 load 10: channel 1 has no mode yet (ctr 1 mode M first)|$work/bad:5: out: port '0x30C' is outside the board's 0x300-0x30B" \
    "$(out | paste -sd '|')"
check "bad script: nothing on stderr" "" "$(cat "$work/err")"
check "bad script: the trace is empty" 0 "$(stat -c %s "$work/trace")"

"$shell" --trace "$work/trace" "$work/missing" >"$work/out"
check "missing script: exit status" 2 $?
check "missing script: one line" "board-shell: cannot read '$work/missing': No such file or directory" "$(out)"
"$shell" --trace "$work/trace" "$work/bad" extra >"$work/out"
check "two arguments: exit status" 2 $?
check "two arguments: one line" "board-shell: one argument at most: the script to run" "$(out)"
check "refused arguments: the trace is empty" 0 "$(stat -c %s "$work/trace")"

# --- Commands from a pipe: one a line, no prompt, errors one line each and
# the shell going on, quit ends it ---------------------------------------
long_line="print $(printf '%0300d' 0)"
printf '%s\n' "dio write 0x00" "dio set 7" "dio outputs" "bogus 1" "in 0x30C" "ppi read a" "dio read == 0x00" \
    "$long_line" "print still here" "quit" "print never" | "$shell" --trace "$work/trace" >"$work/out" 2>"$work/err"
check "pipe: exit status after quit" 0 $?
check "pipe: answers and one line per error, no prompt" \
    "0x80 10000000|unknown command 'bogus' (help lists them)|in: port '0x30C' is outside the board's 0x300-0x30B|ppi read a: no ppi mode yet (ppi mode A B C first)|0xFF 11111111|dio read gave 0xFF, expected 0x00|line too long: at most 255 characters|still here" \
    "$(out | paste -sd '|')"
check "pipe: nothing on stderr" "" "$(cat "$work/err")"
check "pipe: the kept DigitalPort: dio set 7 writes 0x80" "W 0x300 0x00|W 0x300 0x80|R 0x300 0xFF" \
    "$(paste -sd '|' "$work/trace")"

printf 'dio write 0x0F\r\ndio outputs' | "$shell" >"$work/out"
check "pipe: the end of input ends with 0" 0 $?
check "pipe: a CR LF line and a last line without its line feed" "0x0F 00001111" "$(out)"

# --- What the simulated board does not model ends the run: one line, exit
# 1, no core dump; what came before stays ----------------------------------
for word in "out 0x30B 0x31|simulated 8254: control word 0x31 selects BCD counting, which is not simulated" \
    "out 0x307 0xA0|simulated 8255: mode word 0xA0 selects a handshake mode (1 or 2), which is not simulated"; do
    command=${word%%|*}
    printf '%s\n' "print before" "$command" "print after" | "$shell" >"$work/out" 2>"$work/err"
    check "'$command': exit status" 1 $?
    check "'$command': one line on stderr" "board-shell: ${word#*|}; the run ends here" "$(cat "$work/err")"
    check "'$command': what came before, nothing after" "before" "$(out)"
done
printf '%s\n' "print before" "out 0x30B 0x31" "print after" >"$work/bcd"
"$shell" "$work/bcd" >"$work/out" 2>"$work/err"
check "from a script too: exit status" 1 $?
check "from a script too: one line on stderr" 1 "$(wc -l <"$work/err")"

# Its own help: SCRIPT named and said, and no keyboard promised for port A
# (the keyboard types commands).
"$shell" --help >"$work/out"
check "help: exit 0" 0 $?
check "help: usage names SCRIPT" 1 "$(grep -c '^usage: board-shell \[options\] \[--\] \[SCRIPT\]$' "$work/out")"
check "help: says what SCRIPT is" 1 "$(grep -c '^  SCRIPT  .*board-shell commands' "$work/out")"
check "help: the keyboard does not drive port A" 0 "$(grep -c 'the keyboard on a terminal' "$work/out")"

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
