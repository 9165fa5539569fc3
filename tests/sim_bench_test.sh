#!/usr/bin/env bash
# Runs echo-test on the simulated board as a test bench: input scripts and
# the ramp, loopback cables, and the waveform read back by sigrok-cli (a VCD
# reader no one here wrote), by GTKWave's vcd2fst, and by GTKWave itself on
# a virtual display, opening the save file beside the waveform.
set -u
prog=${ECHO_TEST:?path to echo-test}
svg=${VCD_TO_SVG:?path to vcd-to-svg.py}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

# Port A's reads (time in us, value) from a trace: every access is 1 us.
reads_of_a() { awk '{ if ($1 == "R" && $2 == "0x304") printf "%dus %s\n", NR - 1, $3 }' "$1"; }

# A script: each value from its time on, to the microsecond. Pass n reads
# port A at 3n-2 us; 10us falls on the fourth read, 11us just after it.
cat >"$work/script" <<'SCRIPT'
# port A stimulus
0     0x30
10us  0x31   # exactly at a read
11us  0x32
20000ns 0x0A
SCRIPT
"$prog" --port-a "$work/script" --passes 8 --console none --trace "$work/trace" 2>"$work/err"
check "script run exits 0" 0 $?
check "script values from their times on" \
    "1us 0x30 4us 0x30 7us 0x30 10us 0x31 13us 0x32 16us 0x32 19us 0x32 22us 0x0A" \
    "$(reads_of_a "$work/trace" | tr '\n' ' ' | sed 's/ $//')"

printf '0 0x41\n5us 0x42\n3us 0x43\n' >"$work/bad"
"$prog" --port-a "$work/bad" --passes 1 --console raw >"$work/out" 2>"$work/err"
check "bad script exits 2" 2 $?
check "bad script names the program, the option, the file and the line" \
    "echo-test: --port-a: $work/bad:3: time 3us is not after the previous line's 5us" "$(cat "$work/err")"
check "bad script runs nothing" 0 "$(stat -c %s "$work/out")"
"$prog" --dio-in "$work/none" --passes 1 >"$work/out" 2>"$work/err"
check "missing dio script exits 2" 2 $?
check "missing dio script names the option and file" "echo-test: --dio-in: $work/none: cannot read: No such file or directory" "$(cat "$work/err")"

# The ramp: every glyph and control byte in turn.
"$prog" --port-a ramp --passes 3 --console none --trace "$work/trace"
check "ramp reads" "1us 0x00 4us 0x01 7us 0x02" "$(reads_of_a "$work/trace" | tr '\n' ' ' | sed 's/ $//')"

# b-to-a: the mode word clears port B, so port A reads 0 in every pass.
"$prog" --cable b-to-a --passes 3 --console raw --trace "$work/trace" >"$work/out"
check "b-to-a exits 0" 0 $?
check "b-to-a: port A reads 0" "1us 0x00 4us 0x00 7us 0x00" "$(reads_of_a "$work/trace" | tr '\n' ' ' | sed 's/ $//')"
check "b-to-a: echoes 0" "53 54 41 52 54 3a 0d 0a 00 00 00" "$(hex "$work/out")"

# Refusals: one line, exit 2, nothing run.
for args in "--cable b-to-a --port-a 0x41" "--cable b-to-a --port-a ramp" "--cable dio-out-to-in --dio-in 1" \
    "--board direct --vcd $work/d.vcd" "--board direct --port-a ramp" "--board direct --cable b-to-a"; do
    # shellcheck disable=SC2086
    "$prog" $args --passes 1 --console raw >"$work/out" 2>"$work/err"
    check "exit code for $args" 2 $?
    check "nothing run for $args" 0 "$(stat -c %s "$work/out")"
    check "one line for $args" 1 "$(wc -l <"$work/err" | tr -d ' ')"
done
check "direct --vcd makes no file" "no" "$([ -e "$work/d.vcd" ] && echo yes || echo no)"

# The waveform of three passes with port A at 0x41, read by sigrok-cli at
# one sample per bus cycle: port B is 0x00 from the mode word to the write,
# then 0x41, in every pass.
if ! command -v sigrok-cli >/dev/null; then
    echo "FAIL: sigrok-cli is not installed (Debian package sigrok-cli, in scripts/test-packages.txt)"
    exit 1
fi
port_b_bytes() {  # one hex byte per sample of pb7..pb0
    sigrok-cli -I vcd:downsample=1000 -i "$1" -O csv -C pb0,pb1,pb2,pb3,pb4,pb5,pb6,pb7 \
        | grep -E '^[01],' | awk -F, '{ v = 0; for (i = 8; i >= 1; --i) v = v * 2 + $i; printf "%02X ", v }' \
        | sed 's/ $//'
}
"$prog" --port-a 0x41 --passes 3 --console none --vcd "$work/echo.vcd"
check "vcd run exits 0" 0 $?
check "port B per us (mode word, read, write) x3" "00 00 41 00 00 41 00 00 41" "$(port_b_bytes "$work/echo.vcd")"
check "vcd has no vectors" 0 "$(grep -c '^\$var wire [^1] ' "$work/echo.vcd")"
check "gtkw points at the vcd" "[dumpfile] \"$work/echo.vcd\"" "$(head -n1 "$work/echo.vcd.gtkw")"
# The groups whose lines the run changed (port B's, and port C's, which the
# mode word makes outputs) first and open, then the others closed, each
# with its eight or three wires.
check "gtkw: the changed groups first and open, the others closed after them" \
    "open port B 8|open port C 8|closed port A 8|closed digital out 8|closed digital in 8|closed counter OUT 3|closed counter GATE 3" \
    "$(awk '/^@800200$/ { state = "open" } /^@c00200$/ { state = "closed" }
            state && /^-/ { name = substr($0, 2); wires = 0; next }
            /^board\./ { ++wires }
            /^@(1000200|1401200)$/ { printf "%s%s %s %d", sep, state, name, wires; sep = "|"; state = "" }' \
        "$work/echo.vcd.gtkw")"

# Ended by SIGTERM: the file is complete all the same, up to the end.
"$prog" --port-a 0x41 --console none --vcd "$work/term.vcd" &
pid=$!
written "$work/term.vcd"
kill -TERM $pid
wait $pid
check "SIGTERM exit" 143 $?
check "SIGTERM vcd ends with a time" 1 "$(tail -n1 "$work/term.vcd" | grep -c '^#[0-9]*$')"
check "SIGTERM vcd readable" 0 "$(sigrok-cli -I vcd:downsample=1000000 -i "$work/term.vcd" -O null >/dev/null 2>&1; echo $?)"
check "SIGTERM: the save file zoomed to the run" 1 "$(grep -c '^\*-[0-9.]* -1$' "$work/term.vcd.gtkw")"
# The save file is written again at the end, with the zoom: when that
# fails, one line says so, the name's ESC shown, not sent.
lost=$work/lost$'\e'.vcd
"$prog" --port-a 0x41 --console none --vcd "$lost" 2>"$work/err" &
pid=$!
written "$lost"
rm "$lost.gtkw"
mkdir "$lost.gtkw"
kill -TERM $pid
wait $pid
check "save file lost: SIGTERM's exit all the same" 143 $?
check "save file lost: one line" "echo-test: --vcd: writing '$work/lost\x1B.vcd.gtkw' failed: Is a directory" "$(cat "$work/err")"

# A full disk: the first failed write ends even an endless run, one line
# with the reason, exit 1.
timeout 120 "$prog" --port-a 0x41 --console none --vcd /dev/full 2>"$work/err"
check "full disk ends the run, exit 1" 1 $?
check "full disk is one line" "echo-test: --vcd: writing '/dev/full' failed: No space left on device" "$(cat "$work/err")"
# Nor beside any file that is not a regular one: here a pipe of our own.
mkfifo "$work/pipe"
cat "$work/pipe" >"$work/piped.vcd" &
"$prog" --port-a 0x41 --passes 2 --console none --vcd "$work/pipe"
check "vcd into a pipe exits 0" 0 $?
wait
check "no save file beside a pipe" no "$([ -e "$work/pipe.gtkw" ] && echo yes || echo no)"
check "the waveform came through the pipe" '$version echo-test simulated board $end' "$(head -n1 "$work/piped.vcd")"

# GTKWave's own reader.
for tool in vcd2fst gtkwave xvfb-run; do
    command -v "$tool" >/dev/null ||
        fail "$tool is not installed (Debian packages gtkwave and xvfb, in scripts/test-packages.txt)"
done
vcd2fst "$work/echo.vcd" "$work/echo.fst" >/dev/null 2>&1
check "vcd2fst accepts the file" 0 $?

# GTKWave opens the save file zoomed to the whole run: from 0 to just past
# the dump's end. Until its window is laid out it reports the whole dump
# (its end the dump's), so the script, run every 100 ms, waits for that to
# change; two minutes at most.
cat >"$work/window.tcl" <<'EOF'
if {[gtkwave::getWindowEndTime] != [gtkwave::getMaxTime]} {
    puts "window [gtkwave::getWindowStartTime] [gtkwave::getWindowEndTime]"
    gtkwave::/File/Quit
}
EOF
end=$(grep '^#' "$work/echo.vcd" | tail -n 1 | tr -d '#')
(cd "$work" && timeout 120 xvfb-run -a gtkwave -R window.tcl -P 100 echo.vcd echo.vcd.gtkw) >"$work/gtkwave" 2>&1
read -r _ start shown <<<"$(grep '^window ' "$work/gtkwave")"
check "GTKWave's window starts at 0" 0 "${start:-none}"
# The run fills most of the window, not a few pixels of it.
check "GTKWave's window ends past the run's $end ns, within a tenth" yes \
    "$([ "${shown:-0}" -ge "$end" ] && [ "$((shown * 10))" -le "$((end * 11))" ] && echo yes || echo "no: $shown")"

# The timing diagram script draws the chosen lines.
python3 "$svg" "$work/echo.vcd" --lines pb0,pb6 --from 0 --to 9us -o "$work/echo.svg"
check "svg drawn" 0 $?
check "svg has two waves" 2 "$(grep -c '<polyline' "$work/echo.svg")"
python3 "$svg" "$work/echo.vcd" --lines nosuch -o "$work/x.svg" 2>"$work/err"
check "svg unknown line exits 1" 1 $?

# The test bench page's two commands, run as they stand there, draw the
# picture it shows.
page=$(dirname "$0")/../docs/test-bench.md
run=$(grep -m1 '^\$ echo-test --port-a 0x41 --passes 4 --console none --vcd echo.vcd$' "$page")
draw=$(grep -m1 -A1 '^\$ scripts/vcd-to-svg.py echo.vcd ' "$page" | sed 's/ \\$//' | tr -d '\n')
check "the page has the commands" yes "$([ -n "$run" ] && [ -n "$draw" ] && echo yes)"
rm -f "$work/echo.vcd" "$work/echo.svg"
(
    cd "$work" || exit 1
    # Without them, echo-test with no options would run for ever.
    [ -n "$run" ] && [ -n "$draw" ] || exit 1
    eval "\"$prog\" ${run#\$ echo-test }" && eval "python3 \"$svg\" ${draw#\$ scripts/vcd-to-svg.py }"
)
check "the page's commands run" 0 $?
check "the page's commands draw docs/echo-first-passes.svg" same \
    "$(cmp -s "$work/echo.svg" "$(dirname "$0")/../docs/echo-first-passes.svg" && echo same)"
check "ticks at round times" "0 ns 1 us 2 us 3 us 4 us 5 us 6 us 7 us 8 us 9 us 10 us 11 us 12 us" \
    "$(grep -o '>[0-9.]* [nu]*s<' "$work/echo.svg" | tr -d '<>' | paste -sd' ')"

if [ $failures -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
