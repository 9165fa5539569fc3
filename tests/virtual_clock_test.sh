#!/usr/bin/env bash
# On the simulated board the C and C++ libraries' clocks and sleeps keep
# the board's virtual time: tests/programs/virtual_clock.cpp sleeps while
# counter 0 counts, and times it with steady_clock. Two runs print the same
# bytes; the counter, the trace and the waveform show the board moved by
# each sleep; --until ends a run in the middle of one, as it ends a
# waitMicroseconds.
set -u
prog=$(realpath "${VIRTUAL_CLOCK:?path to virtual-clock}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$work" || exit 1

expected='sleep_for 10 ms: steady_clock 10006 us, counter 10003 counts
nanosleep, usleep, sleep, clock_nanosleep: steady_clock 3004000 us, counter at 35994
system_clock 2000-01-01 00:00:03 UTC, gettimeofday 946684803.014012, time 946684803
elapsedMicroseconds 3014012'

for run in 1 2; do
    "$prog" --console raw --trace "trace$run" --trace-time --vcd "wave$run.vcd" >"out$run"
    check "run $run: exit status" 0 $?
done
check "the lines, in the board's time" "$expected" "$(tr -d '\r' <out1)"
cmp -s out1 out2 || fail "two runs print different bytes" "$(hex out1)" "$(hex out2)"
cmp -s trace1 trace2 || fail "two runs trace different accesses"
# The last access, the counter's high byte read after the sleeps (35994 is
# 0x8C9A), three seconds of the board's time after the first.
check "the trace's last access" "3.014011000 R 0x308 0x8C" "$(tail -n 1 trace1)"

# --until ends the run inside sleep(1): the first line only, and counter
# 0's OUT pulsed through the second (20 pulses 50 ms apart).
"$prog" --console raw --until 1s --vcd until.vcd >until.out
check "--until in a sleep: exit status" 0 $?
check "--until in a sleep: the lines" "$(head -n 1 <<<"$expected")" "$(tr -d '\r' <until.out)"
check "--until in a sleep: the waveform's end" "#1000000000" "$(grep '^#' until.vcd | tail -n 1)"
out0=$(awk '$1 == "$var" && $5 == "out0" { print $4 }' until.vcd)
check "--until in a sleep: OUT0's pulses" 20 "$(grep -c "^0$out0\$" until.vcd)"

# A wait too long for the nanoseconds to count lasts to --until, as any
# long wait does; a short one ends by itself.
"$prog" --console raw --until 1s wait 18446744073709552 >huge.out
check "a huge wait: exit status" 0 $?
check "a huge wait: the lines" "waiting 18446744073709552 us" "$(tr -d '\r' <huge.out)"
"$prog" --console raw --until 1s wait 1500 >short.out
check "a short wait: the lines" "waiting 1500 us|waited" "$(tr -d '\r' <short.out | paste -sd '|')"

# A timed wait that nobody ends lasts its timeout on the board, and --until
# ends the run inside one as inside a sleep.
"$prog" --console raw timed-wait 2500 >timed.out
check "a timed wait: the lines" "waiting 2500 us|timed out at 2500 us" "$(tr -d '\r' <timed.out | paste -sd '|')"
"$prog" --console raw --until 1s --vcd timed.vcd timed-wait 5000000 >timed-until.out
check "--until in a timed wait: exit status" 0 $?
# The run is cut inside the wait by unwinding: the lock around it is let go.
check "--until in a timed wait: the lines" "waiting 5000000 us|cut: the mutex is free" \
    "$(tr -d '\r' <timed-until.out | paste -sd '|')"
check "--until in a timed wait: the waveform's end" "#1000000000" "$(grep '^#' timed.vcd | tail -n 1)"

# A sleep of years: steady_clock goes on; one past the last nanosecond
# std::chrono counts (2^63 - 1, 292 years) ends the run with one line,
# never with the clock gone back. Rows: YEARS|STATUS|LINES|STDERR.
end_line="virtual-clock: a wait would take the simulated board's clock past 9223372036854775807 ns (292 years), where std::chrono's clocks end; the run ends here"
years_cases=(
    "200|0|sleeping 200 years,slept, steady_clock went on to 6307200000 s|"
    "300|1|sleeping 300 years|$end_line"
)
for row in "${years_cases[@]}"; do
    IFS='|' read -r years status lines errors <<<"$row"
    "$prog" --console raw sleep-years "$years" >years.out 2>years.err
    check "sleep $years years: exit status" "$status" $?
    check "sleep $years years: the lines" "$lines" "$(tr -d '\r' <years.out | paste -sd ',')"
    check "sleep $years years: standard error" "$errors" "$(cat years.err)"
done

echo "$checks checks, $failures failures"
[ "$failures" -eq 0 ]
