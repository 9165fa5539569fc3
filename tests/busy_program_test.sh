#!/usr/bin/env bash
# A stop signal ends a program busy in its own code (a loop that computes,
# or takes and gives back memory, with no port access, wait or write):
# status 128 + the signal, one line saying so, the trace in whole lines and
# the waveform readable, each holding what the run did before the loop.
# Each run's bound is generous, for a busy machine: the end is waited for,
# never a fixed time.
set -u
prog=${BUSY_LOOP:?path to busy-loop}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

# Starts the program with every signal at its default (a shell's background
# job would ignore SIGINT), waits for its line, sends SIGNAL, and prints
# the exit status, or "still running" after two minutes (then kills it).
stop_busy() {  # stop_busy SIGNAL WAY
    python3 - "$prog" "$work" "$1" "$2" <<'PY'
import os, signal, subprocess, sys, time
prog, work, name, way = sys.argv[1:]
out = open(f"{work}/out", "wb")
err = open(f"{work}/err", "wb")
run = subprocess.Popen([prog, "--console", "raw", "--trace", f"{work}/trace", "--vcd", f"{work}/wave.vcd",
                        "--", way], stdout=out, stderr=err, restore_signals=True)
deadline = time.monotonic() + 120
while b"busy" not in open(f"{work}/out", "rb").read() and run.poll() is None and time.monotonic() < deadline:
    time.sleep(0.02)
run.send_signal(getattr(signal, "SIG" + name))
try:
    print(run.wait(timeout=120))
except subprocess.TimeoutExpired:
    run.kill()
    run.wait()
    print("still running")
PY
}

expected_line="busy-loop: stopped by SIGNAME in the program's own code, which reached no port access, wait or write; the run ends at once"
whole_trace() { grep -cvE '^W 0x300 0x[0-9A-F]{2}$' "$1"; }
vcd_readable() { sigrok-cli -I vcd:downsample=1000000 -i "$1" -O null >/dev/null 2>&1 && echo yes; }
# Rows: SIGNAL|WAY|STATUS.
while IFS='|' read -r signal way status; do
    rm -f "$work"/{out,err,trace,wave.vcd}
    check "SIG$signal, $way: exit status" "$status" "$(stop_busy "$signal" "$way")"
    check "SIG$signal, $way: one line says so" "${expected_line/SIGNAME/SIG$signal}" "$(cat "$work/err")"
    check "SIG$signal, $way: the program's line" "busy" "$(tr -d '\r' <"$work/out")"
    check "SIG$signal, $way: the trace, every access in whole lines" "1001 0" \
        "$(wc -l <"$work/trace") $(whole_trace "$work/trace")"
    check "SIG$signal, $way: the waveform read by sigrok-cli" yes "$(vcd_readable "$work/wave.vcd")"
done <<'CASES'
TERM|spin|143
INT|spin|130
HUP|spin|129
TERM|allocate|143
CASES

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
