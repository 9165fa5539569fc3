#!/usr/bin/env bash
# The bare PC answers the C library's file, descriptor, signal and wait
# calls as Linux does: tests/programs/system_calls_probe.cpp prints a line
# per case, natively on a tree of files here and booted with the same tree
# as its medium, and the lines must be the same, the threads' included.
# Where they cannot be (changes Linux makes but a read-only medium
# refuses), the bare PC's lines are given here; the library's timed waits
# and the threads' lines are checked against what they should be, too.
# Needs PROBE (the Linux program).
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
: "${PROBE:?path to the Linux system-calls-probe}"

tree=$work/tree
long=$(repeat L 149)
mkdir -p "$tree/procedures" "$tree/data"
printf 'print one\n' >"$tree/procedures/first"
printf 'print two\n' >"$tree/procedures/second"
printf 'first line\nsecond line\n' >"$tree/data/sample.txt"
printf 'the first long name' >"$tree/data/${long}1"
printf 'the second long name' >"$tree/data/${long}2"
files=()
for file in procedures/first procedures/second data/sample.txt "data/${long}1" "data/${long}2"; do
    files+=(--file "$tree/$file:/$file")
done

# The Linux host's console ends lines as a terminal does, CR LF.
"$PROBE" "$tree" 2>"$work/linux.err" | tr -d '\r' >"$work/linux.out"
check "Linux exit status" 0 "${PIPESTATUS[0]}"
check "Linux standard error" "" "$(cat "$work/linux.err")"
threads=$(
    cat <<'LINES'
thread pthread_create and join: 0, returned 42
thread ids: own thread id, same process
thread thread_local: new thread saw 0, first still 1
thread preemption: the spinning thread gave way
thread condition_variable ping-pong: 4000 turns
thread mutex counter: 80000
thread std::async: 42
thread timed wait while another spins: timeout
thread futex bitset: another bitset woke 0, its own 1, the wait gave 0
thread futex requeue: woke and moved 3, with a wrong value EAGAIN, then woke 2, 3 ended
thread futex timeouts across threads: relative ETIMEDOUT, absolute ETIMEDOUT
thread sched_yield: 0
thread tgkill of no thread: ESRCH
LINES
)
check "Linux's threads" "$threads" "$(grep -a '^thread ' "$work/linux.out")"

# Three boots, each about 15 s at load 20: one that hangs says so well
# within the test's limit.
bare() {  # bare ARGS: the probe booted with the tree; its lines in $work/bare.out, the last the status
    run_qemu --image "$IMAGE_DIR/system-calls-probe.elf" --append "$1" "${files[@]}" \
        --no-display --serial "$work/serial" --until halt --timeout 120
    check "run-qemu.sh exit status ($1)" 0 $?
    tr -d '\r' <"$work/serial" >"$work/bare.out"
}

bare -
check "bare PC exit status line" "system-calls-probe: exit status 0" "$(tail -n 1 "$work/bare.out")"
checks=$((checks + 1))
if ! diff "$work/linux.out" <(head -n -1 "$work/bare.out") \
    >"$work/differences"; then
    mapfile -t differences < <(head -n 20 "$work/differences")
    fail "the lines differ (< Linux, > bare PC)" "${differences[@]}"
fi
# The library's timed waits, the same on both hosts (compared above), and
# as they should be.
check "the library's timed waits last their time" "$(
    cat <<'LINES'
wait timed_mutex try_lock_for while held: not locked, waited its time
wait condition_variable wait_for: timeout, waited its time
wait future wait_for: timeout, waited its time
wait future wait_for once set: ready
LINES
)" "$(grep -a '^wait ' "$work/bare.out")"
check "the bare PC's threads" "$threads" "$(grep -a '^thread ' "$work/bare.out")"

bare "- write"
check "the medium refuses every change" "$(
    cat <<'LINES'
write open O_WRONLY: EROFS
write open O_CREAT of a new file: EROFS
write access W_OK: EROFS
write unlink: EROFS
write unlink of nothing: EROFS
write mkdir: EROFS
write rmdir: EROFS
write rename: EROFS
LINES
)" "$(grep -a '^write ' "$work/bare.out")"

# SIGUSR1 at SIG_DFL ends the program, with 128 + 10 as Linux's shell says.
("$PROBE" "$tree" end >"$work/linux.out" 2>&1)
check "Linux: raise(SIGUSR1) ends the program" 138 $?
bare "- end"
check "bare PC: raise(SIGUSR1) ends the program" "system-calls-probe: exit status 138" "$(tail -n 1 "$work/bare.out")"
check "nothing after the signal" 0 "$(grep -ac 'still running' "$work/bare.out")"
finish
