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
printf 'kept\n' >"$work/trace"
"$shell" --trace "$work/trace" "$work/bad" >"$work/out" 2>"$work/err"
check "bad script: exit status" 2 $?
check "bad script: each bad line as FILE:LINE:" \
    "$work/bad:3: dio set: line '8' is outside 0-7|$work/bad:4: ctr 1 load 10: channel 1 has no mode yet (ctr 1 mode M first)|$work/bad:5: out: port '0x30C' is outside the board's 0x300-0x30B" \
    "$(out | paste -sd '|')"
check "bad script: nothing on stderr" "" "$(cat "$work/err")"
check "bad script: the trace as it was" kept "$(cat "$work/trace")"

# Refused before the run: existing outputs stay as they were, new ones are
# not made.
for file in kept-trace kept.vcd kept.vcd.gtkw; do printf 'kept\n' >"$work/$file"; done
"$shell" --trace "$work/kept-trace" --vcd "$work/kept.vcd" "$work/bad" >"$work/out" 2>"$work/err"
check "bad script, existing outputs: exit status" 2 $?
check "bad script, existing outputs: each kept" "kept|kept|kept" \
    "$(cat "$work/kept-trace" "$work/kept.vcd" "$work/kept.vcd.gtkw" | paste -sd '|')"
"$shell" --trace "$work/new-trace" --vcd "$work/new.vcd" "$work/bad" >"$work/out" 2>"$work/err"
check "bad script, new outputs: none made" "" "$(cd "$work" && ls -d new* 2>/dev/null)"

# --- An output naming an input: refused, exit 2, one line, nothing touched.
# The script is found by device and inode: through a symbolic link, a
# hard link, or as standard input -------------------------------------------
printf 'dio write 0x01\ndio read == 0x01\n' >"$work/p1"
cp "$work/p1" "$work/p1-original"
ln "$work/p1" "$work/p1-hard"
ln -s "$work" "$work/alias"
ln -s p1 "$work/q.gtkw"
while IFS='|' read -r name options; do
    options=${options//DIR/$work}
    # shellcheck disable=SC2086
    "$shell" --cable dio-out-to-in $options <"$work/p1-original" >"$work/out" 2>"$work/err"
    check "$name: exit status" 2 $?
    check "$name: one line on stderr naming both" 1 "$(grep -c ' is .*, which the run reads; give ' "$work/err")"
    check "$name: the script whole" "" "$(cmp "$work/p1" "$work/p1-original" 2>&1)"
    check "$name: nothing on stdout" "" "$(out)"
done <<'CASES'
--trace over SCRIPT|--trace DIR/p1 DIR/p1
--vcd over SCRIPT|--vcd DIR/p1 DIR/p1
--trace over SCRIPT through a link|--trace DIR/alias/p1 DIR/p1
--vcd over SCRIPT through a hard link|--vcd DIR/p1-hard DIR/p1
--vcd's GTKWave file over SCRIPT|--vcd DIR/q DIR/p1
--console screen --screen-dump over SCRIPT|--console screen --screen-dump DIR/p1 DIR/p1
--trace over a piped script|--trace DIR/p1-original
--vcd over --dio-in|--vcd DIR/p1 --dio-in DIR/p1-hard
CASES
check "no waveform made beside a refused run" "" "$(cd "$work" && ls -d ./*.vcd* 2>/dev/null | grep -v kept)"

"$shell" --trace "$work/trace" "$work/missing" >"$work/out"
check "missing script: exit status" 2 $?
check "missing script: one line" "board-shell: cannot read '$work/missing': No such file or directory" "$(out)"
"$shell" "$work" >"$work/out"
check "a directory as the script: exit status" 2 $?
check "a directory as the script: says so" "board-shell: cannot read '$work': Is a directory" "$(out)"
"$shell" --trace "$work/trace" "$work/bad" extra >"$work/out"
check "two arguments: exit status" 2 $?
check "two arguments: one line" "board-shell: one argument at most: the script to run" "$(out)"
check "refused arguments: the trace as it was" kept "$(cat "$work/trace")"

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

# --- A stop signal ends a wait of any length at once, with 128+N and the
# files whole; a write that fails ends it too. Each step waits for its
# event, a minute at most ---------------------------------------------------
until_true() {  # until_true NAME COMMAND...: false after a minute
    local name=$1 deadline=$((SECONDS + 60))
    shift
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" && return 0
        sleep 0.05
    done
    checks=$((checks + 1))
    failures=$((failures + 1))
    echo "FAIL: $name: not within a minute"
    return 1
}
larger_than() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt "$2" ]; }
gone() { ! kill -0 "$1" 2>/dev/null; }
# end_of RUN: its exit status, once it has ended (killed after a minute).
end_of() {
    until_true "the run ends" gone "$1" || kill -KILL "$1"
    wait "$1"
}
vcd_readable() { sigrok-cli -I vcd:downsample=1000000 -i "$1" -O null >/dev/null 2>&1 && echo yes; }

# A 500 kHz square wave on counter 0's OUT, then a wait of 136 years.
printf '%s\n' "ctr 0 mode 3" "ctr 0 load 2" "wait 4294967295s" "print done" >"$work/square"
sed 's/4294967295s/40s/' "$work/square" >"$work/square-40s"
while IFS='|' read -r signal status script; do
    rm -f "$work/square.vcd" "$work/square.trace"
    # With job control a job in the background keeps SIGINT as it came.
    set -m
    "$shell" --vcd "$work/square.vcd" --trace "$work/square.trace" "$work/$script" >"$work/out" 2>"$work/err" &
    run=$!
    set +m
    until_true "SIG$signal $script: the waveform written" larger_than "$work/square.vcd" 65536
    kill -"$signal" "$run"
    end_of "$run"
    check "SIG$signal during $script: exit status" "$status" $?
    check "SIG$signal during $script: the wait ends the script" "" "$(out)"
    check "SIG$signal during $script: the waveform ends on a whole line" "" \
        "$(tail -c 1 "$work/square.vcd" | tr -d '\n')"
    check "SIG$signal during $script: the waveform read by sigrok-cli" yes "$(vcd_readable "$work/square.vcd")"
    check "SIG$signal during $script: the trace whole" "W 0x30B 0x36|W 0x308 0x02|W 0x308 0x00" \
        "$(paste -sd '|' "$work/square.trace")"
done <<'CASES'
INT|130|square
TERM|143|square
HUP|129|square
INT|130|square-40s
TERM|143|square-40s
CASES
rm -f "$work/square.vcd"

# The waveform's first failed write (here past the file size limit, which
# fails as a full disk does) ends the run.
(
    ulimit -f 1024
    trap '' XFSZ
    exec "$shell" --vcd "$work/limited.vcd" "$work/square"
) >"$work/out" 2>"$work/err" &
run=$!
end_of "$run"
check "failed waveform write: exit status" 1 $?
check "failed waveform write: one line" "board-shell: --vcd: writing '$work/limited.vcd' failed: File too large" \
    "$(cat "$work/err")"
check "failed waveform write: the script ends there" "" "$(out)"
rm -f "$work/limited.vcd"

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
