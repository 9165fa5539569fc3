#!/usr/bin/env bash
# The two threads' ping-pong (thread_ping_pong.cpp) on the bare PC in QEMU
# and as a 32-bit Linux program under qemu-i386 (both emulate the
# processor: no KVM), each best of three; prints each side's switches per
# second and the ratio. Exit 1 when a run fails.
# usage: thread_ping_pong.sh RUN_QEMU IMAGE LINUX_PROGRAM [ROUNDS]
set -euo pipefail
run_qemu=$1 image=$2 linux=$3 rounds=${4:-20000}
command -v qemu-i386 >/dev/null || { echo "thread_ping_pong.sh: qemu-i386 not found: install qemu-user" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate() {  # rate LINE: the switches per second a run printed
    sed -n 's/^switches: .* us, \([0-9]*\) per second$/\1/p' <<<"$1"
}

best_bare=0 best_linux=0
for run in 1 2 3; do
    "$run_qemu" --image "$image" --append "$rounds" --no-display --serial "$work/serial" --until halt \
        --timeout 300 >"$work/qemu.out" 2>&1 || { cat "$work/qemu.out" >&2; exit 1; }
    tr -d '\r' <"$work/serial" >"$work/lines"
    line=$(grep '^switches: ' "$work/lines" || true)
    if ! grep -q 'exit status 0$' "$work/lines" || [ -z "$line" ]; then
        echo "thread_ping_pong.sh: the bare PC's run $run failed:" >&2
        cat "$work/lines" >&2
        exit 1
    fi
    bare=$(rate "$line")
    linux_line=$(qemu-i386 "$linux" "$rounds") || { echo "thread_ping_pong.sh: the Linux run $run failed" >&2; exit 1; }
    linux_rate=$(rate "$linux_line")
    echo "run $run: bare PC: $line; 32-bit Linux under qemu-i386: $linux_line"
    [ "$bare" -gt "$best_bare" ] && best_bare=$bare
    [ "$linux_rate" -gt "$best_linux" ] && best_linux=$linux_rate
done
awk -v b="$best_bare" -v l="$best_linux" 'BEGIN {
    printf "switches per second, best of 3: bare PC %d, 32-bit Linux under qemu-i386 %d; bare PC / Linux %.2f\n", b, l, b / l }'
