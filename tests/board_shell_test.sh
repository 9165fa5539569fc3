#!/usr/bin/env bash
# Runs board-shell as a user would, on the simulated board: the shipped
# procedures with and without their loopback cables, as scripts and piped,
# the shell's own verdict and summary, TAP read by prove, soaks, a bad script
# refused whole before any port access, commands from a pipe, control
# characters refused and shown escaped, waits that would wrap the clock, and
# the simulated board's refusal of what it does not model.
set -u
shell=${BOARD_SHELL:?path to board-shell}
procedures=${PROCEDURES:?folder of the shipped procedures}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

out() { tr -d '\r' <"$work/out"; }
last_line() { out | tail -n 1; }

# The procedures: green with their cables, stopped at the first
# failing line without; the verdict the shell's summary, failures on stderr
while IFS='|' read -r name options status last err; do
    # shellcheck disable=SC2086
    "$shell" $options --trace "$work/trace" "$procedures/$name" >"$work/out" 2>"$work/err"
    check "$name $options: exit status" "$status" $?
    check "$name $options: summary last" "${last//PROC/$procedures}" "$(last_line)"
    check "$name $options: stderr" "${err//PROC/$procedures}" "$(cat "$work/err")"
done <<'CASES'
loopback-ppi|--cable b-to-a --cable c-upper-to-lower|0|PROC/loopback-ppi: 32 checks, all passed|
loopback-ppi||1|PROC/loopback-ppi: 1 check, 1 failed (first at line 7)|PROC/loopback-ppi:7: ppi read a gave 0xFF, expected 0x01
loopback-ppi|--cable b-to-a|1|PROC/loopback-ppi: 21 checks, 1 failed (first at line 54)|PROC/loopback-ppi:54: ppi read c gave 0x1F, expected 0x11
loopback-ppi|--cable dio-out-to-in|1|PROC/loopback-ppi: 1 check, 1 failed (first at line 7)|PROC/loopback-ppi:7: ppi read a gave 0xFF, expected 0x01
loopback-dio|--cable dio-out-to-in|0|PROC/loopback-dio: 25 checks, all passed|
loopback-dio||1|PROC/loopback-dio: 1 check, 1 failed (first at line 6)|PROC/loopback-dio:6: dio read gave 0xFF, expected 0x01
counter||0|PROC/counter: 8 checks, all passed|
counter|--counter-clock 1200000|1|PROC/counter: 2 checks, 1 failed (first at line 9)|PROC/counter:9: ctr 0 latch gave 0x0204, expected 0x021C..0x0258
CASES
# A failed run stops at its line: nothing after it reached the board.
"$shell" --trace "$work/trace" "$procedures/loopback-dio" >"$work/out" 2>/dev/null
check "stopped at the first failure: one write, one read" "W 0x300 0x01|R 0x300 0xFF" \
    "$(paste -sd '|' "$work/trace")"

# A procedure piped in, as a Unix user would: the same verdict, never a
# pass after a failure
"$shell" <"$procedures/loopback-ppi" >"$work/out" 2>"$work/err"
check "piped failing procedure: exit status" 1 $?
check "piped failing procedure: summary" "standard input: 1 check, 1 failed (first at line 7)" "$(last_line)"
check "piped failing procedure: the failure on stderr" "standard input:7: ppi read a gave 0xFF, expected 0x01" \
    "$(cat "$work/err")"
"$shell" --cable b-to-a --cable c-upper-to-lower <"$procedures/loopback-ppi" >"$work/out" 2>"$work/err"
check "piped passing procedure: exit status" 0 $?
check "piped passing procedure: summary" "standard input: 32 checks, all passed" "$(last_line)"
"$shell" --cable b-to-a -- --keep-going <"$procedures/loopback-ppi" >"$work/out" 2>"$work/err"
check "piped with --keep-going: exit status" 1 $?
# Port C floats high without its cable: all but the 0xFF check fail.
check "piped with --keep-going: every failure counted" "standard input: 32 checks, 11 failed (first at line 54)" \
    "$(last_line)"
check "piped with --keep-going: every failure on stderr" 11 "$(wc -l <"$work/err")"
"$shell" --cable b-to-a "$procedures/loopback-ppi" --keep-going >"$work/out" 2>"$work/err"
check "script with --keep-going: the same count" "$procedures/loopback-ppi: 32 checks, 11 failed (first at line 54)" \
    "$(last_line)"

# TAP, read by prove
if command -v prove >/dev/null; then
    printf '#!/bin/sh\nexec "%s" --cable b-to-a "%s" --report tap --keep-going 2>/dev/null\n' "$shell" \
        "$procedures/loopback-ppi" >"$work/ppi.t"
    printf '#!/bin/sh\nexec "%s" --cable b-to-a --cable c-upper-to-lower "%s" --report tap\n' "$shell" \
        "$procedures/loopback-ppi" >"$work/ppi-cabled.t"
    chmod +x "$work/ppi.t" "$work/ppi-cabled.t"
    prove -e '' "$work/ppi-cabled.t" >"$work/prove" 2>&1
    check "prove: the cabled run passes" "0|Result: PASS" "$?|$(grep '^Result' "$work/prove")"
    prove -e '' "$work/ppi.t" >"$work/prove" 2>&1
    check "prove: the run without port C's cable fails" 1 $?
    check "prove: the failed tests named" "Failed tests:  21-29, 31-32" \
        "$(grep -o 'Failed tests:.*' "$work/prove")"
else
    fail "prove (Debian's perl) is not installed"
fi

# A soak: a repeated procedure, a line per check
# One line above each of the procedure's: its line N is the soak's N+1.
{ echo "repeat 10"; cat "$procedures/loopback-ppi"; echo "end"; } >"$work/soak"
"$shell" --cable b-to-a "$work/soak" --keep-going >"$work/out" 2>/dev/null
check "soak: exit status" 1 $?
check "soak: each check's runs and failures, then the summary" \
    "line 48: 10 runs, 0 failed|line 55: 10 runs, 10 failed|line 75: 10 runs, 0 failed|$work/soak: 320 checks, 110 failed (first at line 55)" \
    "$(out | grep -E '^line (48|55|75):|checks' | paste -sd '|')"
check "soak: a line for each of its 32 checks" 32 "$(out | grep -c '^line [0-9]*: 10 runs')"
# A soak's line for a check only when it ran more than once: not the
# lines outside the repeat, nor a repeat of one. Rows: SCRIPT|SOAK LINES.
while IFS='|' read -r script lines; do
    printf '%b' "$script" >"$work/part-soak"
    "$shell" "$work/part-soak" >"$work/out" 2>/dev/null
    check "soak lines of '$script': exit status" 0 $?
    check "soak lines of '$script'" "$lines" "$(out | grep '^line ' | paste -sd ',')"
done <<'CASES'
dio read == 0xFF\nrepeat 3\ndio read == 0xFF\nend\ndio read == 0xFF\n|line 3: 3 runs, 0 failed
repeat 1\ndio read == 0xFF\nend\n|
CASES
# The soak in TAP: each test point names its run, and a failure is told
# once, in the diagnostics, with nothing on stderr for prove to show.
"$shell" --cable b-to-a "$work/soak" --keep-going --report tap >"$work/out" 2>"$work/err"
check "soak in TAP: exit status" 1 $?
check "soak in TAP: the runs named" "ok 1 - $work/soak:8 ppi read a (run 1)|not ok 320 - $work/soak:79 ppi read c (run 10)" \
    "$(out | grep -E '^(not )?ok (1|320) ' | paste -sd '|')"
check "soak in TAP: nothing on stderr" "" "$(cat "$work/err")"

# JUnit for a CI server, read back by a JUnit reader (python3-junitparser):
# a case per check line, the runs folded in, a file name XML must escape.
cp "$work/soak" "$work/soak&1"
"$shell" --cable b-to-a "$work/soak&1" --keep-going --report junit >"$work/junit.xml" 2>"$work/err"
check "junit: exit status" 1 $?
read_junit() {
    /usr/bin/python3 - "$1" <<'PY'
import sys
from junitparser import JUnitXml
for suite in JUnitXml.fromfile(sys.argv[1]):
    failed = [case for case in suite if not case.is_passed]
    print(suite.name, suite.tests, suite.failures, len(list(suite)))
    print(failed[0].name, "|", failed[0].result[0].message, "|", failed[0].result[0].text)
PY
}
check "junit: the suite, its cases and the first failure" \
    "$work/soak&1 32 11 32|$work/soak&1:55 ppi read c | ppi read c gave 0x1F, expected 0x11 | 10 of 10 runs failed; the first, run 1: ppi read c gave 0x1F, expected 0x11" \
    "$(read_junit "$work/junit.xml" 2>&1 | paste -sd '|')"
check "junit: the summary on stderr" "$work/soak&1: 320 checks, 110 failed (first at line 55)" "$(tail -n 1 "$work/err")"

# A refused line is no pass in a report: an error in JUnit, a failed test
# point in TAP, kept going past or not. Rows: OPTIONS|STATUS|WHAT THE READER
# SAYS (the suite's counts, or prove's result).
refused_lines='dio read == 0xFF\ndio raed == 0x00\n'
read_counts() {
    /usr/bin/python3 -c 'import sys, xml.etree.ElementTree as x
s = x.parse(sys.argv[1]).getroot().find("testsuite")
print(*(s.get(k) for k in ("tests", "failures", "errors")), *(e.get("message") for e in s.iter("error")))' "$1"
}
while IFS='|' read -r options status said; do
    # shellcheck disable=SC2086
    printf '%b' "$refused_lines" | "$shell" -- $options >"$work/report" 2>/dev/null
    check "a refused line, $options: exit status" "$status" $?
    if [ "${options#*junit}" != "$options" ]; then
        check "a refused line, $options: the suite" "$said" "$(read_counts "$work/report" 2>&1)"
    else
        printf '#!/bin/sh\ncat "%s"\n' "$work/report" >"$work/refused.t"
        chmod +x "$work/refused.t"
        check "a refused line, $options: prove" "$said" "$(prove -e '' "$work/refused.t" 2>&1 | grep -E '^(Result|  Failed test)' | paste -sd '|')"
    fi
done <<CASES
--report junit --keep-going|2|2 0 1 dio: unknown operation 'raed' (write, set, clear, toggle, outputs, read or input)
--report junit|2|2 0 1 dio: unknown operation 'raed' (write, set, clear, toggle, outputs, read or input)
--report tap --keep-going|2|  Failed test:  2|Result: FAIL
--report tap|2|  Failed test:  2|Result: FAIL
CASES
# The report itself lost: every check ran, and the count says so.
printf 'dio read == 0xFF\n' | "$shell" -- --report junit >/dev/full 2>"$work/err"
check "the report lost: exit status" 1 $?
check "the report lost: said with the real count" \
    "standard input: 1 check, all passed; the report was lost (standard output: No space left on device)|board-shell: standard output: No space left on device" \
    "$(tail -n 2 "$work/err" | paste -sd '|')"

# With an intermittent contact: the failures a single run misses, the same
# count for the same seed.
{ echo "repeat 1000"; cat "$procedures/loopback-ppi"; echo "end"; } >"$work/soak1000"
for run in 1 2; do
    "$shell" --cable b-to-a --cable c-upper-to-lower --flaky pa3:1/300 "$work/soak1000" --keep-going \
        >"$work/soak-$run" 2>/dev/null
    check "flaky soak $run: exit status" 1 $?
done
check "flaky soak: failures found" "1" "$(grep -c 'checks, [1-9][0-9]* failed' "$work/soak-1")"
check "flaky soak: the lines that read pa3 name their failures" yes \
    "$(grep -qE '^line [0-9]+: 1000 runs, [1-9][0-9]* failed' "$work/soak-1" && echo yes)"
check "flaky soak: the same count for the same seed" "$(tail -n 1 "$work/soak-1")" "$(tail -n 1 "$work/soak-2")"

# A bad script: every bad line named, exit 2, no port touched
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
    "$(paste -sd '|' "$work/err")"
check "bad script: nothing on stdout" "" "$(out)"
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

# An output naming an input: refused, exit 2, one line, nothing touched.
# The script is found by device and inode: through a symbolic link, a
# hard link, or as standard input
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
--vcd over --port-a|--vcd DIR/p1 --port-a DIR/p1-hard
CASES
check "no waveform made beside a refused run" "" "$(cd "$work" && ls -d ./*.vcd* 2>/dev/null | grep -v kept)"

"$shell" --trace "$work/trace" "$work/missing" 2>"$work/err"
check "missing script: exit status" 2 $?
check "missing script: one line" "board-shell: cannot read '$work/missing': No such file or directory" "$(cat "$work/err")"
"$shell" "$work" 2>"$work/err"
check "a directory as the script: exit status" 2 $?
check "a directory as the script: says so" "board-shell: cannot read '$work': Is a directory" "$(cat "$work/err")"
"$shell" --trace "$work/trace" "$work/bad" extra 2>"$work/err"
check "two scripts: exit status" 2 $?
check "two scripts: what is wrong" "board-shell: one script at most" "$(head -n 1 "$work/err")"
"$shell" --trace "$work/trace" -- --keep-goin "$work/bad" 2>"$work/err"
check "unknown option: exit status" 2 $?
check "unknown option: named" "board-shell: unknown option '--keep-goin'" "$(head -n 1 "$work/err")"
check "refused arguments: the trace as it was" kept "$(cat "$work/trace")"

# Commands from a pipe: one a line, no prompt; with --keep-going errors
# are one line each and the shell goes on; quit ends it
long_line="print $(printf '%0300d' 0)"
printf '%s\n' "dio write 0x00" "dio set 7" "dio outputs" "bogus 1" "in 0x30C" "ppi read a" "dio read == 0x00" \
    "$long_line" "print still here" "quit" "print never" |
    "$shell" --trace "$work/trace" -- --keep-going >"$work/out" 2>"$work/err"
check "pipe: exit status after quit, lines refused" 2 $?
check "pipe: answers, no prompt, the summary" \
    "0x80 10000000|0xFF 11111111|still here|standard input: 1 check, 1 failed (first at line 7); 4 lines refused" \
    "$(out | paste -sd '|')"
check "pipe: one line per error on stderr, each with its line" \
    "standard input:4: unknown command 'bogus' (help lists them)|standard input:5: in: port '0x30C' is outside the board's 0x300-0x30B|standard input:6: ppi read a: no ppi mode yet (ppi mode A B C first)|standard input:7: dio read gave 0xFF, expected 0x00|standard input:8: line too long: at most 255 characters" \
    "$(paste -sd '|' "$work/err")"
check "pipe: the kept DigitalPort: dio set 7 writes 0x80" "W 0x300 0x00|W 0x300 0x80|R 0x300 0xFF" \
    "$(paste -sd '|' "$work/trace")"
# Without --keep-going a pipe is a script: the first refused line ends it.
printf '%s\n' "dio write 0x01" "bogus" "dio write 0x02" | "$shell" --trace "$work/trace" >"$work/out" 2>"$work/err"
check "pipe: a refused line ends the run" "2|W 0x300 0x01" "$?|$(paste -sd '|' "$work/trace")"

# Text from outside never drives the terminal
printf 'print ok\nprint \033[?1049h\033[?25l\nin\0 0x300\n' >"$work/esc"
"$shell" "$work/esc" >"$work/out" 2>"$work/err"
check "control characters: exit status" 2 $?
check "control characters: named by line and column, escaped" \
    "$work/esc:2: column 7: control character \\x1B (a line holds printable text only)|$work/esc:3: column 3: control character \\x00 (a line holds printable text only)" \
    "$(paste -sd '|' "$work/err")"
check "control characters: nothing printed" "" "$(out)"
printf 'print \033]0;title\007\n' | "$shell" >"$work/out" 2>"$work/err"
check "control characters piped: refused, escaped" "2|standard input:1: column 7: control character \\x1B (a line holds printable text only)" \
    "$?|$(cat "$work/err")"
name=$(printf 'a\tb\033c')
"$shell" "$work/$name" 2>"$work/err"
check "a script's name escaped in its error line" \
    "board-shell: cannot read '$work/a\\tb\\x1Bc': No such file or directory" "$(cat "$work/err")"
cp "$work/bad" "$work/$name"
"$shell" "$work/$name" 2>"$work/err"
check "and in FILE:LINE" "$work/a\\tb\\x1Bc:3: dio set: line '8' is outside 0-7" "$(head -n 1 "$work/err")"

# Virtual time never wraps: the waits added up before the run
printf 'wait 4294967295s\n%.0s' 1 2 3 4 5 >"$work/long"
"$shell" --trace "$work/trace" "$work/long" >"$work/out" 2>"$work/err"
check "waits past the clock: exit status" 2 $?
check "waits past the clock: the line that passes it" \
    "$work/long:3: wait 4294967295s: the waits would add up to more than 292 years, past what the clock holds" \
    "$(head -n 1 "$work/err")"

# A board jumpered to 0x280: the same procedure passes there, every
# access on the bus within 0x280-0x28B; in and out name the registers as at
# the default base, and the refusal of a bus address says so
"$shell" --base 0x280 --cable b-to-a --cable c-upper-to-lower --trace "$work/trace" "$procedures/loopback-ppi" \
    >"$work/out" 2>"$work/err"
check "--base 0x280: loopback-ppi passes" "0 $procedures/loopback-ppi: 32 checks, all passed" "$? $(last_line)"
check "--base 0x280: accesses traced, each within 0x280-0x28B" "yes 0" \
    "$([ -s "$work/trace" ] && echo yes || echo no) $(grep -cv '^[RW] 0x28[0-9AB] ' "$work/trace")"
printf '%s\n' "in 0x284" "ppi mode in out out" "out 0x305 0x5A" "ppi read b" |
    "$shell" --base 0x280 --trace "$work/trace" -- --keep-going >"$work/out" 2>"$work/err"
check "--base 0x280: a bus address refused, naming both" \
    "standard input:1: in: port '0x284' is outside the board's 0x300-0x30B (its registers as at base 0x300; on the bus at 0x280-0x28B)" \
    "$(cat "$work/err")"
check "--base 0x280: a register written" "0x5A 01011010" "$(out | head -n 1)"
check "--base 0x280: ppi and out on the bus at 0x287 and 0x285" "W 0x287 0x90|W 0x285 0x5A|R 0x285 0x5A" \
    "$(paste -sd '|' "$work/trace")"

printf 'dio write 0x0F\r\ndio outputs' | "$shell" >"$work/out"
check "pipe: the end of input ends with 0" 0 $?
check "pipe: a CR LF line and a last line without its line feed" "0x0F 00001111|standard input: 0 checks, all passed" \
    "$(out | paste -sd '|')"

# A script named by a path that gives its text once (a pipe, a process
# substitution, a fifo) is read once: the failing check fails, as from a
# file. A fifo left unread a second time would hang: a minute's guard.
fail_summary() { echo "1|$1: 1 check, 1 failed (first at line 1)"; }
printf 'dio read == 0x00\n' | "$shell" /dev/stdin >"$work/out" 2>/dev/null
status=$?
check "script from /dev/stdin, piped: the failure counted" "$(fail_summary /dev/stdin)" "$status|$(last_line)"
"$shell" <(printf 'dio read == 0x00\n') >"$work/out" 2>/dev/null
status=$?
check "script from a process substitution: the failure counted" "1|1 check, 1 failed (first at line 1)" \
    "$status|$(last_line | sed 's/^.*: \([0-9]* check\)/\1/')"
printf 'dio read == 0x00\n' | "$shell" -- /dev/fd/0 >"$work/out" 2>/dev/null
status=$?
check "script from /dev/fd/0 after --: the failure counted" "$(fail_summary /dev/fd/0)" "$status|$(last_line)"
mkfifo "$work/fifo"
(printf 'dio read == 0x00\n' >"$work/fifo") &
writer=$!
timeout 60 "$shell" "$work/fifo" >"$work/out" 2>/dev/null
status=$?
check "script from a fifo: the failure counted" "$(fail_summary "$work/fifo")" "$status|$(last_line)"
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
printf 'dio read == 0x00\n' | "$shell" /dev/stdin --report tap >"$work/out" 2>/dev/null
check "script from a pipe, TAP: one failed test and its plan" "1|not ok 1 - /dev/stdin:1 dio read|1..1" \
    "$?|$(out | grep -E '^(not )?ok|^1\.\.' | paste -sd '|')"

# A script over 64 KiB is refused whole, the limit named, nothing run; one
# of exactly 64 KiB runs to its last line. Comment lines of 255 characters
# fill it, its check last.
script_of() {  # script_of SIZE: comments, then a check, SIZE bytes in all
    local line
    line=$(repeat '#' 255)
    repeat "$line"$'\n' 255
    repeat '#' $(($1 - 255 * 256 - 18))
    printf '\ndio read == 0x00\n'
}
script_of 65537 >"$work/big"
script_of 65536 >"$work/full"
"$shell" "$work/big" >"$work/out" 2>"$work/err"
check "a script over 64 KiB: refused, the limit named, nothing run" \
    "2|board-shell: cannot read '$work/big': too long: a script holds at most 64 KiB (65536 bytes)|" \
    "$?|$(cat "$work/err")|$(out)"
"$shell" "$work/full" >"$work/out" 2>/dev/null
check "a script of exactly 64 KiB: read whole, its last line run" \
    "1|65536|$work/full: 1 check, 1 failed (first at line 257)" "$?|$(stat -c %s "$work/full")|$(last_line)"

# What the simulated board does not model ends the run: one line, exit
# 1, no core dump; what came before stays
count1="simulated 8254: count 1 in mode 2 is outside the chip's range of 2 to 65536"
flaky="pa0 is flaky, but the mode word 0x80 makes it an output the program drives; a flaky contact is an input's"
for case in "|out 0x30B 0x34;out 0x308 1;out 0x308 0|$count1" "--flaky pa0:1/2|out 0x307 0x80|$flaky"; do
    option=${case%%|*}
    rest=${case#*|}
    commands=${rest%%|*}
    message=${rest#*|}
    IFS=';' read -ra lines <<<"$commands"
    # shellcheck disable=SC2086 # the option is one word or none
    printf '%s\n' "print before" "${lines[@]}" "print after" | "$shell" $option >"$work/out" 2>"$work/err"
    check "'$commands': exit status" 1 $?
    check "'$commands': one line on stderr" "board-shell: $message; the run ends here" "$(cat "$work/err")"
    check "'$commands': what came before, the account, nothing after" \
        "before|standard input: 0 checks, all passed; cut short, the rest did not run ($message; the run ends here)" \
        "$(out | paste -sd '|')"
done
printf '%s\n' "print before" "out 0x30B 0x34" "out 0x308 1" "out 0x308 0" "print after" >"$work/count1"
"$shell" "$work/count1" >"$work/out" 2>"$work/err"
check "from a script too: exit status" 1 $?
check "from a script too: one line on stderr" 1 "$(wc -l <"$work/err")"

# A stop signal ends a wait of any length at once, with 128+N and the
# files whole; a write that fails ends it too. Each step waits for its
# event, a minute at most
until_true() {  # until_true NAME COMMAND...: false after a minute
    local name=$1 deadline=$((SECONDS + 60))
    shift
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" && return 0
        sleep 0.05
    done
    checks=$((checks + 1))
    fail "$name: not within a minute"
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
    check "SIG$signal during $script: the wait ends the script, its account last" \
        "$work/$script: 0 checks, all passed; cut short, the rest did not run (stopped by SIG$signal)" "$(out)"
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

# A run the host cuts short is no pass: the checks that ran, that the rest
# did not and why, never exit 0; in TAP a plan and a Bail out! line
printf 'dio read == 0xFF\nwait 1s\ndio read == 0x00\n' >"$work/long2"
until_reached="--until: the run reached 500000000 ns of virtual time"
vcd_full="--vcd: '$work/max.vcd' reached its limit of 65536 bytes (--vcd-max)"
while IFS='|' read -r name options status last; do
    options=${options//DIR/$work}
    # shellcheck disable=SC2086
    "$shell" $options >"$work/out" 2>/dev/null
    check "$name: exit status" "$status" $?
    check "$name: its account last" "${last//DIR/$work}" "$(last_line | cut -c 1-${#last})"
done <<CASES
--until in a script|--until 500ms DIR/long2|3|$work/long2: 1 check, all passed; cut short, the rest did not run ($until_reached)
--until in TAP|--until 500ms DIR/long2 --report tap|3|Bail out! $until_reached
--vcd-max|--vcd DIR/max.vcd --vcd-max 64K DIR/square|1|$work/square: 0 checks, all passed; cut short, the rest did not run ($vcd_full
CASES
"$shell" --until 500ms <"$work/long2" >"$work/out" 2>/dev/null
check "--until, piped: exit status and the account" \
    "3|standard input: 1 check, all passed; cut short, the rest did not run ($until_reached)" "$?|$(last_line)"
printf 'dio read == 0x00\nwait 1s\ndio read == 0x00\n' >"$work/fails-then-cut"
"$shell" --until 500ms "$work/fails-then-cut" --keep-going >"$work/out" 2>/dev/null
check "--until after a failed check: exit 1 and the failure counted" \
    "1|$work/fails-then-cut: 1 check, 1 failed (first at line 1); cut short, the rest did not run ($until_reached)" \
    "$?|$(last_line)"
"$shell" --until 500ms "$work/long2" --report tap >"$work/out" 2>/dev/null
check "--until in TAP: the test that ran, the plan, then Bail out!" \
    "ok 1 - $work/long2:1 dio read|1..1|Bail out! $until_reached" "$(out | grep -v '^#' | tail -n 3 | paste -sd '|')"
if command -v prove >/dev/null; then
    printf '#!/bin/sh\nexec "%s" --until 500ms "%s" --report tap\n' "$shell" "$work/long2" >"$work/cut.t"
    chmod +x "$work/cut.t"
    prove -e '' "$work/cut.t" >"$work/prove" 2>&1 && proved=passed || proved=failed
    check "prove: a run cut short fails, bailed out" "failed|Result: FAIL|1" \
        "$proved|$(grep '^Result' "$work/prove")|$(grep -c "Bailout called.  Further testing stopped: *$until_reached" "$work/prove")"
fi

# SIGTERM amid a soak's TAP to a file: every line whole, the account, the
# plan and Bail out! last
printf 'repeat 1000000000\ndio read == 0xFF\nend\n' >"$work/endless"
"$shell" "$work/endless" --report tap >"$work/tap" 2>/dev/null &
run=$!
until_true "TAP to a file: written" larger_than "$work/tap" 100000
kill -TERM "$run"
end_of "$run"
check "SIGTERM amid TAP: exit status" 143 $?
tr -d '\r' <"$work/tap" >"$work/tap-lines"
check "SIGTERM amid TAP: every line whole, each one the run writes" "" \
    "$(grep -nvE '^(TAP version 13|ok [0-9]+ - [^ ]*endless:2 dio read \(run [0-9]+\)|# 0xFF 11111111)$' "$work/tap-lines" | head -n -3)"
tests=$(grep -c '^ok ' "$work/tap-lines")
check "SIGTERM amid TAP: ends in the account, the plan and Bail out!" \
    "# $work/endless: $tests checks, all passed; cut short, the rest did not run (stopped by SIGTERM)|1..$tests|Bail out! stopped by SIGTERM" \
    "$(tail -n 3 "$work/tap-lines" | paste -sd '|')"
tail -c 1 "$work/tap" >"$work/tap-end"
check "SIGTERM amid TAP: the file ends in a line feed" "0a" "$(hex "$work/tap-end")"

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
check "failed waveform write: the script ends there, its account last" \
    "$work/square: 0 checks, all passed; cut short, the rest did not run (--vcd: writing '$work/limited.vcd' failed: File too large)" \
    "$(out)"
rm -f "$work/limited.vcd"

# Its own help: SCRIPT named and said, and no keyboard promised for port A
# (the keyboard types commands).
"$shell" --help >"$work/out"
check "help: exit 0" 0 $?
check "help: usage names SCRIPT" 1 "$(grep -c '^usage: board-shell \[options\] \[--\] \[SCRIPT\]$' "$work/out")"
check "help: says what SCRIPT is" 1 "$(grep -c '^  SCRIPT  .*board-shell commands' "$work/out")"
check "help: the keyboard does not drive port A" 0 "$(grep -c 'the keyboard on a terminal' "$work/out")"
for option in '--keep-going ' '--verbose ' '--report tap|junit '; do
    check "help: lists $option" 1 "$(grep -cF -- "  $option" "$work/out")"
done
check "help: says where they go" 1 "$(grep -c 'These three come after SCRIPT' "$work/out")"

# The shell's own options after SCRIPT, with or without -- before them: a
# failed check then does not end the script.
printf 'dio read == 0x00\nprint went on\n' >"$work/goes-on"
while IFS='|' read -r name arguments status shown; do
    # shellcheck disable=SC2086  # the arguments are words
    "$shell" "$work/goes-on" $arguments >"$work/out" 2>"$work/err"
    check "$name: exit status" "$status" $?
    check "$name: the line after the failure" "$shown" "$(tr -d '\r' <"$work/out" | grep -c '^went on$')"
done <<'CASES'
no option: the first failure ends it||1|0
--keep-going after SCRIPT|--keep-going|1|1
--keep-going after SCRIPT and --|-- --keep-going|1|1
CASES

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
