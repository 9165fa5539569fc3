#!/usr/bin/env bash
# Runs bench programs other than echo-test as a user would, on the simulated
# board: dio-walk's exact trace, output and timing in virtual time, and a
# program reading keys and lines from standard input.
set -u
dio_walk=${DIO_WALK:?path to dio-walk}
key_report=${KEY_REPORT:?path to key-report}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

walk="01 02 04 08 10 20 40 80 FE FD FB F7 EF DF BF 7F"

# No cable on the simulated board: the inputs read 0xFF, every step is off.
"$dio_walk" --trace "$work/trace" 25 >"$work/out" 2>"$work/err"
check "dio-walk without a cable exits 1" 1 $?
check "nothing on stderr" "" "$(cat "$work/err")"
check "trace: a write of each pattern to 0x300, then one read" \
    "$(for p in $walk; do printf 'W 0x300 0x%s\nR 0x300 0xFF\n' "$p"; done)" "$(cat "$work/trace")"
# Each step: its write (1 us), the 25 ms wait, its read (1 us).
{
    echo "dio-walk: a 1, then a 0, across the outputs at 0x300, a step every 25 ms"
    step=0
    for p in $walk; do
        step=$((step + 1))
        bits=$(echo "obase=2; ibase=16; $p" | bc)
        us=$((step * 25000 + 2 * step))
        printf 'step %2d  out 0x%s %08d  in 0xFF 11111111  MISMATCH  at %d.%03d ms\n' "$step" "$p" "$bits" \
            $((us / 1000)) $((us % 1000))
    done
    echo "dio-walk: 16 of 16 steps MISMATCH"
} >"$work/expected"
check "output and virtual times, to the microsecond" "$(cat "$work/expected")" "$(tr -d '\r' <"$work/out")"

"$dio_walk" --dio-in 0x01 -- 1 >"$work/out"
check "one step matches the fixed inputs" 1 $?
# Each step: its number, the pattern written, the inputs read, the verdict:
# only where the pattern is the inputs' 0x01 is the step ok.
for step in $(seq 16); do
    if [ "$step" -le 8 ]; then p=$((1 << (step - 1))); else p=$((0xFF ^ (1 << (step - 9)))); fi
    verdict=MISMATCH
    [ "$p" -eq 1 ] && verdict=ok
    printf '%d 0x%02X 0x01 %s\n' "$step" "$p" "$verdict"
done >"$work/expected"
check "each step's pattern, inputs and verdict: step 1 alone ok" "$(cat "$work/expected")" \
    "$(tr -d '\r' <"$work/out" | awk '/^step/ { print $2, $4, $7, $9 }')"
check "summary counts 15 mismatches" "dio-walk: 15 of 16 steps MISMATCH" "$(tail -n1 "$work/out" | tr -d '\r')"

# With the loopback cable from the outputs to the inputs every step reads
# back what it wrote.
"$dio_walk" --cable dio-out-to-in --trace "$work/trace" 1 >"$work/out"
check "dio-walk with the cable exits 0" 0 $?
check "no step off with the cable" 0 "$(grep -c MISMATCH "$work/out")"
check "each pattern read back" \
    "$(for p in $walk; do printf 'W 0x300 0x%s\nR 0x300 0x%s\n' "$p" "$p"; done)" "$(cat "$work/trace")"

# The program's bad argument is its own one line and exit 2; the host's
# stay the host's.
printf 'kept\n' >"$work/trace"
for args in "0" "abc" "10 20" "-- -1"; do
    # shellcheck disable=SC2086
    "$dio_walk" --trace "$work/trace" $args >"$work/out" 2>"$work/err"
    check "exit code for '$args'" 2 $?
    check "one line for '$args'" 1 "$(wc -l <"$work/out" | tr -d ' ')"
    check "names dio-walk for '$args'" 1 "$(grep -c '^dio-walk: ' "$work/out")"
    check "no port touched, the trace as it was, for '$args'" kept "$(cat "$work/trace")"
done
"$dio_walk" --passes 3 >"$work/out" 2>"$work/err"
check "--passes is echo-test's alone" 2 $?
check "... and named" 1 "$(head -n1 "$work/err" | grep -c "^dio-walk: unknown option '--passes'")"
"$dio_walk" --help >"$work/out"
check "help names the program and its argument" 1 "$(grep -c '^usage: dio-walk \[options\] \[--\] \[STEP_MS\]$' "$work/out")"
check "help says what STEP_MS is" 2 "$(grep -cE '^  STEP_MS  |1-60000 ms; default 100' "$work/out")"

# Keys and lines from a pipe; the end of input ends the program.
printf 'a\001' | "$key_report" one -- two >"$work/out"
check "key-report exit" 0 $?
check "arguments, keys, end of input" "argc 4|arg 1 'one'|arg 2 '--'|arg 3 'two'|ready|key 0x61|key 0x01|done" \
    "$(tr -d '\r' <"$work/out" | paste -sd '|')"
printf 'first line\nsecond\n' | "$key_report" lines >"$work/out"
check "std::cin reads plain lines" "argc 2|arg 1 'lines'|ready|line 'first line'|line 'second'|done" \
    "$(tr -d '\r' <"$work/out" | paste -sd '|')"

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
