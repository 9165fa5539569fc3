#!/usr/bin/env bash
# The simulated board as a breadboard, run as a user would: wires from a
# counter's OUT to another's CLK, to a port line and from a port line to a
# GATE, a scripted GATE, a flaky contact, runs ended by --until and by
# --vcd-max, and what is refused. Waveforms are read back by sigrok-cli.
set -u
prog=${ECHO_TEST:?path to echo-test}
shell=${BOARD_SHELL:?path to board-shell}
meter=${FREQUENCY_METER:?path to frequency-meter}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"
if ! command -v sigrok-cli >/dev/null; then
    echo "FAIL: sigrok-cli is not installed (Debian package sigrok-cli, in scripts/test-packages.txt)"
    exit 1
fi

# The sample numbers (1 us each) at which a line falls, as sigrok-cli reads
# the waveform.
falls() {  # falls FILE LINE
    sigrok-cli -I vcd:downsample=1000 -i "$1" -O csv -C "$2" | grep -E '^[01]$' \
        | awk 'NR > 1 && prev == 1 && $1 == 0 { printf "%d ", NR - 1 } { prev = $1 }' | sed 's/ $//'
}
gaps() { awk '{ for (i = 2; i <= NF; ++i) printf "%d ", $i - $(i - 1) }' | sed 's/ $//'; }

# Cascade: channel 0 divides by 10 (mode 2) and its OUT clocks channel 1,
# which divides by 5: OUT1 falls every 50 us, with OUT0's fifth fall after
# it was loaded.
cat >"$work/cascade" <<'SCRIPT'
ctr 1 mode 2
ctr 1 load 5
ctr 0 mode 2
ctr 0 load 10
wait 300us
SCRIPT
"$shell" --wire out0:clk1 --vcd "$work/cascade.vcd" "$work/cascade" >"$work/out" 2>"$work/err"
check "cascade exits 0" 0 $?
check "cascade: OUT0 every 10 us" "10 10 10 10 10 10 10 10 10 10" \
    "$(falls "$work/cascade.vcd" out0 | cut -d' ' -f1-11 | gaps)"
check "cascade: OUT1 every 10 x 5 us" "50 50 50 50 50" "$(falls "$work/cascade.vcd" out1 | gaps)"
check "cascade: OUT1 falls with OUT0's fifth fall" "$(falls "$work/cascade.vcd" out0 | cut -d' ' -f5)" \
    "$(falls "$work/cascade.vcd" out1 | cut -d' ' -f1)"
check "cascade: the waveform names its program" '$version board-shell simulated board $end' \
    "$(head -n1 "$work/cascade.vcd")"

# out0:pa0: a program counting the rising edges it reads on port A.
"$meter" --wire out0:pa0 -- 100 10 >"$work/out"
check "meter: 1 MHz / 100 over 10 ms" "100 rising edges in 10 ms: 10000 Hz" "$(tr -d '\r' <"$work/out")"
"$meter" --wire out0:pa0 --clock 0 3579545 -- 1000 100 >"$work/out"
check "meter: channel 0's own clock" "357 rising edges in 100 ms: 3570 Hz" "$(tr -d '\r' <"$work/out")"
"$meter" --wire out0:pa0 --clock 1 3579545 -- 100 10 >"$work/out"
check "meter: another channel's clock changes nothing" "100 rising edges in 10 ms: 10000 Hz" \
    "$(tr -d '\r' <"$work/out")"
"$meter" -- 100 10 >"$work/out"
check "meter without the wire sees nothing" "0 rising edges in 10 ms: 0 Hz" "$(tr -d '\r' <"$work/out")"

# The save file beside a wired run's waveform: the wired lines first, in a
# group of their own, open, then the groups as they always come (those the
# run changed open, the others closed). Each run: its wires, the groups
# and their lines.
groups() {  # groups SAVE: "open NAME LINE,LINE..." per group, | between
    awk '/^@800200$/ { state = "open" } /^@c00200$/ { state = "closed" }
         state && /^-/ { name = substr($0, 2); lines = ""; next }
         state && /^board\./ { lines = lines (lines ? "," : "") substr($0, 7) }
         /^@(1000200|1401200)$/ { printf "%s%s %s %s", sep, state, name, lines; sep = "|"; state = "" }' "$1"
}
while IFS='|' read -r wires expected; do
    rm -f "$work/wired.vcd" "$work/wired.vcd.gtkw"
    # shellcheck disable=SC2086
    "$meter" $wires --vcd "$work/wired.vcd" -- 100 2 >"$work/out" 2>&1
    check "save file, $wires: exit status" 0 $?
    check "save file, $wires: the groups, the wired lines first" "$expected" \
        "$(groups "$work/wired.vcd.gtkw" | cut -d '|' -f 1-3)"
done <<'EOF'
--wire out0:pa0|open wired pa0,out0|open port A pa7,pa6,pa5,pa4,pa3,pa2,pa1,pa0|open port B pb7,pb6,pb5,pb4,pb3,pb2,pb1,pb0
--wire out0:pa0 --wire out0:clk1|open wired pa0,out0|open port A pa7,pa6,pa5,pa4,pa3,pa2,pa1,pa0|open port B pb7,pb6,pb5,pb4,pb3,pb2,pb1,pb0
--port-a 0x00|open port B pb7,pb6,pb5,pb4,pb3,pb2,pb1,pb0|open port C pc7,pc6,pc5,pc4,pc3,pc2,pc1,pc0|open counter OUT out2,out1,out0
EOF

# pb0:gate0: the program holds channel 0's count with port B line 0 and
# lets it go again (a GATE rise reloads in mode 2).
cat >"$work/gated" <<'SCRIPT'
ppi mode in out in
ppi write b 1
ctr 0 mode 2
ctr 0 load 1000
wait 100us
ppi write b 0
ctr 0 latch in 890..900
wait 500us
ctr 0 latch in 890..900   # held
ppi write b 1
wait 10us
ctr 0 latch in 980..1000  # reloaded
print gated
SCRIPT
"$shell" --wire pb0:gate0 "$work/gated" >"$work/out"
check "pb0 gates the count" "0 gated" "$? $(tr -d '\r' <"$work/out" | grep -x gated)"
"$shell" "$work/gated" >"$work/out"
check "without the wire the count runs on" 1 $?

# A scripted GATE rise at 50 us triggers mode 1: OUT low while it counts
# 100, then high (read-back status: OUT is bit 7).
printf '0 0\n50us 1\n' >"$work/gate1"
cat >"$work/oneshot" <<'SCRIPT'
ctr 1 mode 1
ctr 1 load 100
out 0x30B 0xE4
in 0x309 == 0xF2   # OUT high, no trigger yet
wait 60us
out 0x30B 0xE4
in 0x309 == 0x32   # triggered: OUT low
wait 200us
out 0x30B 0xE4
in 0x309 == 0xB2   # the count done: OUT high
print one-shot
SCRIPT
"$shell" --gate 1 "$work/gate1" "$work/oneshot" >"$work/out"
check "scripted GATE triggers mode 1" "0 one-shot" "$? $(tr -d '\r' <"$work/out" | grep -x one-shot)"
"$shell" --gate 1 0 "$work/oneshot" >"$work/out"
check "GATE held low: no trigger" 1 $?

# --flaky: port A line 3 read wrong once in ten reads, the same reads for
# the same seed.
flaky() { "$prog" --port-a 0x00 --flaky "pa3:1/10${1}" --passes 500 --console raw | od -An -tx1 -v | tr -s ' \n' ' '; }
first=$(flaky :5)
wrong=$(echo "$first" | tr ' ' '\n' | grep -c '^08$')
check "flaky: some reads wrong, about 1 in 10" yes "$([ "$wrong" -gt 20 ] && [ "$wrong" -lt 90 ] && echo yes || echo "no: $wrong")"
check "flaky: only line 3" "" "$(echo "$first" | tr ' ' '\n' | sed -n '10,$p' | grep -vE '^(00|08|)$')"
check "flaky: the same seed, the same reads" "$first" "$(flaky :5)"
check "flaky: another seed, other reads" different "$([ "$first" != "$(flaky :6)" ] && echo different)"

# --until: the run ends at that virtual time, the waveform whole up to
# there, whatever the program was waiting for: exit 0 for a program that
# takes it as done, 3 for board-shell, whose procedure did not run to its
# end.
printf 'ctr 0 mode 3\nctr 0 load 10\nwait 1s\nprint never\n' >"$work/long"
"$shell" --until 100us --vcd "$work/until.vcd" "$work/long" >"$work/out" 2>"$work/err"
check "until: board-shell cut short, exit 3" 3 $?
check "until: the wait cut short" "" "$(grep never "$work/out")"
check "until: nothing on stderr" "" "$(cat "$work/err")"
check "until: the waveform ends there" "#100000" "$(tail -n1 "$work/until.vcd")"
check "until: square wave to the end" "10 10 10 10 10 10 10 10 10" "$(falls "$work/until.vcd" out0 | gaps)"
# A time finer than the board's 1 us step is refused, not overshot; a whole
# one ends there exactly, no edge after it. No time above the largest
# count is offered.
while IFS='|' read -r until give; do
    rm -f "$work/fine.vcd"
    "$shell" --counter-clock 10000000 --until "$until" --vcd "$work/fine.vcd" "$work/long" >"$work/out" 2>"$work/err"
    check "until $until: refused" "2|no waveform" "$?|$([ -e "$work/fine.vcd" ] && echo waveform || echo no waveform)"
    check "until $until: says the step and the times either side" \
        "board-shell: --until: ${until%ns} ns is finer than the simulated board's step, its 1000 ns bus cycle; give $give" \
        "$(cat "$work/err")"
done <<'CASES'
2500ns|2000 ns or 3000 ns
1234567ns|1234000 ns or 1235000 ns
18446744073709551615ns|18446744073709551000 ns
CASES
"$shell" --counter-clock 10000000 --until 1234us --vcd "$work/exact.vcd" "$work/long" >"$work/out" 2>"$work/err"
check "until 1234us: cut short there, the waveform's last time that one" "3|#1234000" \
    "$?|$(grep '^#' "$work/exact.vcd" | tail -n 1)"
"$prog" --port-a 0x41 --console none --until 30us --trace "$work/trace"
check "until: echo-test exits 0" 0 $?
check "until: an access a microsecond, up to 30 us" 30 "$(wc -l <"$work/trace")"
"$prog" --port-a 0x41 --console none --until 5us --trace "$work/trace" --trace-time
check "trace-time: virtual time first" "0.000000000 W 0x307 0x90|0.000001000 R 0x304 0x41|0.000004000 R 0x304 0x41" \
    "$(sed -n '1p;2p;5p' "$work/trace" | paste -sd'|')"

# --vcd-max: an endless run ends with one line, exit 1, the file whole
# within its limit.
timeout 60 "$prog" --port-a 0x41 --console none --vcd "$work/max.vcd" --vcd-max 64K 2>"$work/err"
check "vcd-max: exit 1" 1 $?
check "vcd-max: one line naming the limit" 1 "$(grep -c "reached its limit of 65536 bytes (--vcd-max)" "$work/err")"
check "vcd-max: only that line" 1 "$(wc -l <"$work/err")"
check "vcd-max: within the limit" yes "$([ "$(stat -c %s "$work/max.vcd")" -le 65536 ] && echo yes)"
check "vcd-max: ends with a time" 1 "$(tail -n1 "$work/max.vcd" | grep -c '^#[0-9]*$')"
check "vcd-max: readable" 0 "$(sigrok-cli -I vcd:downsample=1000 -i "$work/max.vcd" -O null >/dev/null 2>&1; echo $?)"

# --vcd -: standard output, and no save file beside a device.
"$prog" --port-a 0x41 --passes 2 --console none --vcd - >"$work/stdout.vcd"
check "vcd -: the waveform on standard output" '$version echo-test simulated board $end' \
    "$(head -n1 "$work/stdout.vcd")"
check "vcd -: no save file" "" "$(ls "$work" | grep -F -- '-.gtkw')"
"$prog" --port-a 0x41 --passes 2 --console none --vcd /dev/stdout >"$work/devstdout.vcd"
check "vcd /dev/stdout: no save file in /dev" no "$([ -e /dev/stdout.gtkw ] && echo yes || echo no)"
rm -f /dev/stdout.gtkw 2>/dev/null
check "vcd /dev/stdout: the waveform" '$version echo-test simulated board $end' "$(head -n1 "$work/devstdout.vcd")"

# A GATE script with a level that is none, named with its control
# characters escaped.
gate_script=$work/gate$'\e[2J'
echo "0 2" >"$gate_script"
"$prog" --gate 0 "$gate_script" --port-a 0x41 --passes 1 --console none >"$work/out" 2>"$work/err"
check "gate script: exit 2" 2 $?
check "gate script: the level refused, the name escaped" \
    "echo-test: --gate 0: $work/gate\\x1B[2J:1: value '2' is not a GATE level, 0 or 1" "$(cat "$work/err")"

# Refusals: one line, exit 2, nothing run. Each names what was wrong.
head -c 70000 /dev/zero | tr '\0' '#' >"$work/huge"
while IFS='|' read -r args said; do
    # shellcheck disable=SC2086
    timeout 20 "$prog" $args --passes 1 --console raw >"$work/out" 2>"$work/err"
    check "exit code for $args" 2 $?
    check "nothing run for $args" 0 "$(stat -c %s "$work/out")"
    check "one line for $args" 1 "$(wc -l <"$work/err")"
    check "what $args says" 1 "$(grep -cF -- "$said" "$work/err")"
done <<CASES
--wire out0:clk1 --wire out1:clk0|--wire out0:clk1 and --wire out1:clk0: the wires loop through the counters
--wire out0:gate1 --wire out1:clk2 --wire out2:gate0|the wires loop through the counters
--wire out0:gate0|--wire out0:gate0: the wires loop
--wire out0:pa0 --wire do0:pa0|--wire do0:pa0: pa0 is driven by --wire out0:pa0 already
--wire out0:pa0 --port-a 0x41|--wire out0:pa0: pa0 is driven by --port-a already
--wire do1:pc2 --cable c-upper-to-lower|--wire do1:pc2: pc2 is driven by --cable c-upper-to-lower already
--wire out1:gate2 --gate 2 1|--wire out1:gate2: gate2 is driven by --gate 2 already
--wire di0:pa0|di0 drives nothing
--wire out0:out1|out1 is driven by the board
--board direct --wire out0:pa0|--wire out0:pa0: only the simulated board
--board direct --flaky pa0:1/2|--flaky pa0:1/2: only the simulated board
--board direct --gate 0 1|--gate 0 1: only the simulated board
--board direct --clock 0 1000|--clock 0 1000: only the simulated board
--board direct --port-b 0x41|--port-b 0x41: only the simulated board
--until 1ms --vcd-max 1M --board direct|--until 1ms: only the simulated board
--board direct --vcd-max 1M|--vcd-max 1M: only the simulated board
--vcd-max 1M|--vcd-max: there is no --vcd to limit
--clock 1 5 --wire out0:clk1|--clock 1 5: counter 1's CLK is wired (--wire out0:clk1)
--flaky pa0:1/2 --flaky pa0:1/3|--flaky: 'pa0:1/3': pa0 is flaky already
--flaky do0:1/2|--flaky: 'do0:1/2' is not PIN:1/N
--gate 0 2|--gate: '2' is not a GATE level
--clock 3 1000|--clock: '3' is not a counter channel
--port-a /dev/zero|--port-a: /dev/zero: longer than 64 KiB
--dio-in $work/huge|longer than 64 KiB
--vcd - |--vcd -: standard output would carry the console's bytes
CASES

if [ $failures -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all $checks checks passed"
