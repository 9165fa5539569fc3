#!/usr/bin/env bash
# Runs the built echo-test as a user would and checks what it prints, what it
# traces and how it exits.
set -u
prog=${ECHO_TEST:?path to echo-test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

# Every line is the next access of a pass, in order; a signal may cut the
# last pass short but never reorders or loses an access before it.
whole_passes() {
    awk 'BEGIN { split("W 0x307 0x90|R 0x304 0x41|W 0x305 0x41", pass, "|") }
         $0 != pass[(NR - 1) % 3 + 1] { bad = 1 }
         END { print (NR >= 3 && !bad) }' "$1"
}

# Standard output is a pipe here, so the console takes the host channel.
"$prog" --port-a 0x41 --passes 3 --trace "$work/trace" >"$work/out" 2>"$work/err"
check "exit after passes" 0 $?
check "banner and three echoes" "53 54 41 52 54 3a 0d 0a 41 41 41" "$(hex "$work/out")"
check "nothing on stderr" "" "$(cat "$work/err")"
expected_trace=$(for _ in 1 2 3; do printf 'W 0x307 0x90\nR 0x304 0x41\nW 0x305 0x41\n'; done)
check "trace of three passes" "$expected_trace" "$(cat "$work/trace")"

# A board jumpered to 0x280: the same run, the trace at the bus's addresses.
"$prog" --base 0x280 --port-a 0x41 --passes 3 --trace "$work/trace" >"$work/out" 2>"$work/err"
check "--base 0x280: exit after passes, nothing on stderr" "0 ''" "$? '$(cat "$work/err")'"
check "--base 0x280: banner and three echoes" "53 54 41 52 54 3a 0d 0a 41 41 41" "$(hex "$work/out")"
check "--base 0x280: the trace at 0x287, 0x284, 0x285" "${expected_trace//0x30/0x28}" "$(cat "$work/trace")"

# --console raw, and host, the name it had first: the same bytes.
for console in raw host; do
    "$prog" --console $console --port-a 10 --passes 2 >"$work/out"
    check "--console $console: line feed echoed as CR LF" "53 54 41 52 54 3a 0d 0a 0d 0a 0d 0a" "$(hex "$work/out")"
done

"$prog" --port-a 0xFF --passes 4 >"$work/out"
check "0xFF echoed as a byte, not end of file" "53 54 41 52 54 3a 0d 0a ff ff ff ff" "$(hex "$work/out")"

"$prog" --console none --port-a 0x41 --passes 5 --trace "$work/trace" >"$work/out"
check "console none prints nothing" "0" "$(stat -c %s "$work/out")"
check "console none still runs the passes" "15" "$(wc -l <"$work/trace" | tr -d ' ')"

# A full screen and one more character scrolls: START: is gone, the last row
# holds the 2001st character, the rest of it blank.
"$prog" --console screen --port-a 0x41 --passes 2001 --screen-dump "$work/screen" >"$work/out"
check "screen dump size" 4000 "$(stat -c %s "$work/screen")"
check "screen console writes nothing to stdout" 0 "$(stat -c %s "$work/out")"
row() { od -An -tx1 -v -j $(($1 * 160)) -N 160 "$work/screen" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
full_row=$(printf '41 07 %.0s' $(seq 80) | sed 's/ $//')
check "row 0 after the scroll" "$full_row" "$(row 0)"
check "row 23 after the scroll" "$full_row" "$(row 23)"
check "row 24 after the scroll" "41 07 $(printf '20 07 %.0s' $(seq 79) | sed 's/ $//')" "$(row 24)"

# Bad input: one line naming the option and the value, exit 2, nothing run.
for args in "--port-a 256" "--port-a x" "--passes -1" "--board pci" "--console vga" "--base 0x282" "--base 0x3F8" \
    "--bogus"; do
    # shellcheck disable=SC2086
    "$prog" $args --passes 1 >"$work/out" 2>"$work/err"
    check "exit code for $args" 2 $?
    check "stdout untouched for $args" 0 "$(stat -c %s "$work/out")"
    check "stderr names the problem for $args" 1 "$(head -n1 "$work/err" | grep -c -- "${args%% *}")"
    # An unknown option too: the usage is one --help away.
    check "one line for $args" 1 "$(wc -l <"$work/err" | tr -d ' ')"
    if [ "$args" = --bogus ]; then
        check "unknown option: see --help" "echo-test: unknown option '--bogus' (see echo-test --help)" "$(cat "$work/err")"
    fi
done
"$prog" --trace "$work/no/such/dir/trace" --passes 1 >"$work/out" 2>"$work/err"
check "unwritable trace exits 2" 2 $?
check "unwritable trace runs nothing" 0 "$(stat -c %s "$work/out")"
check "unwritable trace names the path" 1 "$(grep -c "no/such/dir/trace" "$work/err")"
# A file name in an error line shows its control characters escaped, as any
# value does: the terminal is never driven by a name.
esc=$'\e[2J\t'
for option in --trace --vcd; do
    "$prog" "$option" "$work/no/dir$esc/out" --port-a 0x41 --passes 1 --console none >"$work/out" 2>"$work/err"
    check "$option with control characters: exit 2" 2 $?
    check "$option with control characters: shown escaped, one line" \
        "echo-test: $option: cannot write '$work/no/dir\\x1B[2J\\t/out': No such file or directory" "$(cat "$work/err")"
done

"$prog" --help >"$work/out"
check "help exits 0" 0 $?
check "help shows usage" 1 "$(grep -c '^usage: echo-test' "$work/out")"

# Output that cannot be written: each row is NAME|STATUS|STDERR|COMMAND. A
# reader gone ends quietly as Unix tools do (128+SIGPIPE); any other failure
# is one line with the reason and exit 1. The timeout only bounds a run that
# would spin, generously for a busy machine.
export prog work
output_faults=(
    'stdout full|1|echo-test: standard output: No space left on device|"$prog" --port-a 0x41 --passes 5 >/dev/full'
    'stdout full, no pass limit|1|echo-test: standard output: No space left on device|"$prog" --port-a 0x41 >/dev/full'
    'stdout closed|1|echo-test: standard output: Bad file descriptor|"$prog" --port-a 0x41 --passes 3 >&-'
    'stdout closed, with a trace|1|echo-test: standard output: Bad file descriptor|"$prog" --port-a 0x41 --passes 3 --trace "$work/closed-trace" >&-'
    'reader gone, SIGPIPE ignored|141||trap "" PIPE; "$prog" --port-a 0x41 | head -c 5 >/dev/null; exit ${PIPESTATUS[0]}'
    'help to a full stdout|1|echo-test: standard output: No space left on device|"$prog" --help >/dev/full'
    'help to a closed stdout|1|echo-test: standard output: Bad file descriptor|"$prog" --help >&-'
    "trace to a full disk|1|echo-test: --trace: writing '/dev/full' failed: No space left on device|\"\$prog\" --port-a 0x41 --console none --trace /dev/full"
)
for row in "${output_faults[@]}"; do
    IFS='|' read -r name status why command <<<"$row"
    timeout 120 bash -c "$command" 2>"$work/err"
    check "exit status: $name" "$status" $?
    check "stderr: $name" "$why" "$(cat "$work/err")"
done
# The run fails at its first byte, before any port access: no trace is made.
check "a closed stdout never lands in the trace" 0 "$({ cat "$work/closed-trace" 2>/dev/null || true; } | grep -c START)"

# The reader goes while the program waits on a full pipe: exit 141, nothing
# said, and the trace holds every pass whose echo went into the pipe, then
# the pass whose echo found no reader, cut after its read.
reader_gone_result=$(python3 - "$prog" "$work/reader-gone-trace" <<'EOF'
import fcntl, os, struct, subprocess, sys, termios, time
r, w = os.pipe()
run = subprocess.Popen([sys.argv[1], "--port-a", "0x41", "--trace", sys.argv[2]], stdout=w,
                       stderr=subprocess.PIPE)
os.close(w)
taken = 0
while taken < 5000:
    taken += len(os.read(r, 5000 - taken))
# Until the pipe is full and the program waits in its write.
wchan = f"/proc/{run.pid}/wchan"
while run.poll() is None and not open(wchan).read().endswith("pipe_write"):
    time.sleep(0.01)
pending = struct.unpack("i", fcntl.ioctl(r, termios.FIONREAD, b"\0\0\0\0"))[0]
os.close(r)
status = run.wait(timeout=120)
print(status, taken + pending - len("START:\r\n"), repr(run.stderr.read().decode()))
EOF
)
read -r status echoed said <<<"$reader_gone_result"
check "reader gone: exit status 141, nothing said" "141 ''" "$status $said"
check "reader gone: every echoed pass traced, then the cut one" \
    "$((echoed * 3 + 2)) W 0x307 0x90|R 0x304 0x41" \
    "$(wc -l <"$work/reader-gone-trace") $(tail -n 2 "$work/reader-gone-trace" | paste -sd '|')"
check "reader gone: the passes before it whole" 1 "$(head -n -2 "$work/reader-gone-trace" | whole_passes /dev/stdin)"

# A non-blocking pipe to a slow reader: the writer waits, nothing is lost.
slow_reader_result=$(python3 - "$prog" <<'EOF'
import fcntl, os, struct, subprocess, sys, termios, time
r, w = os.pipe()
fcntl.fcntl(w, fcntl.F_SETFL, fcntl.fcntl(w, fcntl.F_GETFL) | os.O_NONBLOCK)
run = subprocess.Popen([sys.argv[1], "--port-a", "0x41", "--passes", "200000"], stdout=w)
os.close(w)
capacity = fcntl.fcntl(r, fcntl.F_GETPIPE_SZ)
while run.poll() is None and struct.unpack("i", fcntl.ioctl(r, termios.FIONREAD, bytes(4)))[0] < capacity:
    time.sleep(0.01)  # until the pipe is full and the writer has to wait
total = 0
while chunk := os.read(r, 4096):
    total += len(chunk)
    time.sleep(0.001)
print(total, run.wait(timeout=120))
EOF
)
check "non-blocking stdout, slow reader: every byte, exit 0" "200008 0" "$slow_reader_result"

# A write blocked on a reader that never reads: SIGTERM ends the run at
# once, not when the reader goes. The test holds the fifo's read end open.
mkfifo "$work/fifo"
exec 3<>"$work/fifo"
rm -f "$work/trace"
"$prog" --port-a 0x41 --trace "$work/trace" >"$work/fifo" 2>"$work/err" &
pid=$!
# Its first passes traced (by the program, not the shell that starts it,
# which a signal would end with this script's own exit trap): the pipe, a
# few kilobytes, fills soon after.
written "$work/trace"
kill -TERM $pid
timeout 120 tail --pid=$pid -f /dev/null
check "blocked write: ended while the reader still holds the pipe" 0 $?
kill -KILL $pid 2>/dev/null
wait $pid
check "blocked write: SIGTERM exit status" 143 $?
exec 3>&-
check "blocked write: nothing on stderr" "" "$(cat "$work/err")"
check "blocked write: trace passes are whole" 1 "$(whole_passes "$work/trace")"

# "-" and a path to what standard output already is write through it: the
# lines around the run stay.
for trace_path in - /dev/stdout; do
    { echo HEADER; "$prog" --port-a 0x41 --passes 3 --console none --trace "$trace_path"; echo FOOTER; } >"$work/log"
    check "--trace $trace_path keeps what is around it" "HEADER
$expected_trace
FOOTER" "$(cat "$work/log")"
done

# A run refused for any reason leaves an existing trace as it was and
# creates none. Each row is NAME|STATUS|OPTIONS; in OPTIONS, TRACE is the
# trace's own path and ALIAS a path to it through a symbolic link.
printf 'kept\n' >"$work/old-trace"
ln -s "$work" "$work/alias"
refused_runs=(
    "unwritable --screen-dump|2|--console screen --screen-dump $work/no/such/dir/screen"
    "refused bench setup|2|--cable b-to-a --port-a 1"
    "unreadable --port-a script|2|--port-a $work/no/such/script"
    "--trace and --screen-dump one path|2|--console screen --screen-dump TRACE"
    "--trace and --screen-dump one file|2|--console screen --screen-dump ALIAS"
    "--screen-dump without the screen|2|--console none --screen-dump $work/blank-screen"
    "--trace and --vcd one path|2|--vcd TRACE"
    "--trace and --vcd one file|2|--vcd ALIAS"
    "--base off the jumpers' steps|2|--base 0x302"
    "--trace over the --port-a script|2|--port-a ALIAS"
    "--trace over the --dio-in script|2|--dio-in TRACE"
)
for row in "${refused_runs[@]}"; do
    IFS='|' read -r name status options <<<"$row"
    old_options=${options//TRACE/$work/old-trace}
    old_options=${old_options//ALIAS/$work/alias/old-trace}
    new_options=${options//TRACE/$work/new-trace}
    new_options=${new_options//ALIAS/$work/alias/new-trace}
    # shellcheck disable=SC2086
    "$prog" --trace "$work/old-trace" $old_options --passes 1 >"$work/out" 2>"$work/err"
    check "exit status: $name" "$status" $?
    check "one line on stderr: $name" 1 "$(wc -l <"$work/err" | tr -d ' ')"
    check "existing trace kept: $name" kept "$(cat "$work/old-trace")"
    # shellcheck disable=SC2086
    "$prog" --trace "$work/new-trace" $new_options --passes 1 >"$work/out" 2>/dev/null
    check "no trace left behind: $name" no "$([ -e "$work/new-trace" ] && echo yes || echo no)"
done
check "no blank screen dump written" no "$([ -e "$work/blank-screen" ] && echo yes || echo no)"

# Direct access: this machine's kernel refuses ioperm. --passes 0 keeps a
# kernel that grants it from any port access all the same.
"$prog" --board direct --passes 0 >"$work/out" 2>"$work/err"
status=$?
if [ $status -eq 0 ]; then
    echo "note: ioperm was granted here; the refusal path was not exercised"
else
    check "refused direct access exits 1" 1 $status
    check "refusal is one line" 1 "$(wc -l <"$work/err" | tr -d ' ')"
    # A kernel without ioperm needs another kernel, not a privilege (the
    # refusal for want of privilege is in the kernel tests).
    check "refusal names the ports and what is missing" 1 \
        "$(grep -cE '0x300-0x30B: (Function not implemented.*CONFIG_X86_IOPL_IOPERM|Operation not permitted.*CAP_SYS_RAWIO)' "$work/err")"
    check "refusal prints nothing else" 0 "$(stat -c %s "$work/out")"
    "$prog" --board direct --trace "$work/old-trace" --passes 0 >/dev/null 2>&1
    check "refused ports keep an existing trace" kept "$(cat "$work/old-trace")"
    "$prog" --board direct --base 0x280 --passes 0 >/dev/null 2>"$work/err"
    check "at --base 0x280 the refusal names 0x280-0x28B" 1 "$(grep -c 'no access to I/O ports 0x280-0x28B: ' "$work/err")"
fi

# A stop signal ends the run cleanly, with every traced line complete.
rm -f "$work/trace"
"$prog" --port-a 0x41 --console none --trace "$work/trace" &
pid=$!
written "$work/trace"
kill -TERM $pid
wait $pid
check "SIGTERM exit status" 143 $?
check "trace ends on a whole line" "" "$(tail -c1 "$work/trace" | tr -d '\n')"
check "trace passes are whole" 1 "$(whole_passes "$work/trace")"

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
