#!/usr/bin/env bash
# The same program with the same inputs prints the same bytes under Linux
# on the simulated board and on the bare PC with board=sim (QEMU, -icount),
# counter reads and times included, and ends with the same exit status.
# The boot line's words are made from the Linux options (--gate 0 1 is
# gate=0:1); the files they and the program's arguments name are given by
# paths relative to a folder that is the Linux run's working folder and
# the boot medium's top. One case a run: sim_same_bytes_test.sh CASE.
# Needs LINUX_DIR (the Linux programs) and ROOT (the repository).
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
: "${LINUX_DIR:?folder of the Linux programs}" "${ROOT:?the repository}"
case_name=${1:?usage: sim_same_bytes_test.sh CASE}

# CASE|PROGRAM|LINUX OPTIONS|PROGRAM ARGUMENTS|FILES, each
# REPOSITORY_PATH:RELATIVE_PATH, the path the options and arguments use|
# and, where the same wrong bytes on both hosts would pass unseen, what
# the program must print, its lines joined by '/'. The cascade: 2 MHz / 100
# is 20 kHz, 2000 periods in the 100 ms gate, seen on PA0 and counted by
# counter 1 on OUT0's falls (the first moves 65536 in: 65536 - 1999 left;
# status: OUT1 high, both bytes, mode 2).
found=
while IFS='|' read -r name program options arguments files expected; do
    [ "$name" = "$case_name" ] || continue
    found=yes
    break
done <<'CASES'
echo-test|echo-test|--port-a inputs/port-a --passes 40||tests/qemu/sim_inputs/port-a:inputs/port-a
echo-test-until|echo-test|--port-a inputs/port-a --until 100us||tests/qemu/sim_inputs/port-a:inputs/port-a
dio-walk|dio-walk|--cable dio-out-to-in|5|
board-shell-ppi|board-shell|--cable b-to-a --cable c-upper-to-lower|procedures/loopback-ppi|programs/board-shell/procedures/loopback-ppi:procedures/loopback-ppi
board-shell-dio|board-shell|--cable dio-out-to-in|procedures/loopback-dio|programs/board-shell/procedures/loopback-dio:procedures/loopback-dio
board-shell-counter|board-shell||procedures/counter|programs/board-shell/procedures/counter:procedures/counter
frequency-meter|frequency-meter|--wire out0:pa0 --clock 0 3579545|1000 100|
frequency-meter-cascade|frequency-meter|--wire out0:pa0 --wire out0:clk1 --counter-clock 2000000 --until 150ms|100 100 cascade||2000 rising edges in 100 ms: 20000 Hz/counter 1 read back: status 0xB4, count 63537: 2000 falling edges of OUT0 in 100 ms: 20000 Hz
virtual-clock|virtual-clock|||
virtual-clock-timed-wait|virtual-clock||timed-wait 2500|
virtual-clock-timed-wait-until|virtual-clock|--until 1s|timed-wait 5000000|
CASES
[ -n "$found" ] || { echo "sim_same_bytes_test.sh: no case $case_name" >&2; exit 2; }

# The boot line's words for the Linux options: --NAME A [B] is NAME=A[:B].
boot_words() {
    local words=() name
    while [ $# -gt 0 ]; do
        name=${1#--}
        case $name in
        gate | clock) words+=("$name=$2:$3"); shift 3 ;;
        *) words+=("$name=$2"); shift 2 ;;
        esac
    done
    echo "${words[*]}"
}

medium=$work/medium
mkdir -p "$medium"
qemu_files=()
for pair in $files; do
    mkdir -p "$medium/$(dirname "${pair#*:}")"
    cp "$ROOT/${pair%%:*}" "$medium/${pair#*:}"
    qemu_files+=(--file "$medium/${pair#*:}:/${pair#*:}")
done

# shellcheck disable=SC2086  # the table's words are split as typed
(cd "$medium" && "$LINUX_DIR/$program" --console raw $options -- $arguments) >"$work/linux.out" 2>"$work/linux.err"
linux_status=$?
check "Linux standard error" "" "$(cat "$work/linux.err")"
if [ -n "$expected" ]; then
    check "what Linux printed" "$expected" "$(tr -d '\r' <"$work/linux.out" | paste -sd '/')"
fi

# shellcheck disable=SC2086
run_qemu --image "$IMAGE_DIR/$program.elf" --append "board=sim $(boot_words $options) $arguments" \
    "${qemu_files[@]}" --icount --no-display --serial "$work/serial" --until halt --timeout 300
check "run-qemu.sh exit status" 0 $?
check "the program printed something" yes "$([ -s "$work/linux.out" ] && echo yes || echo no)"
# On the bare PC the program's bytes, then its exit status line, which
# begins a line of its own.
{
    cat "$work/linux.out"
    [ -z "$(tail -c 1 "$work/linux.out")" ] || printf '\r\n'
    printf '%s: exit status %d\r\n' "$program" "$linux_status"
} >"$work/expected"
checks=$((checks + 1))
if ! cmp -s "$work/expected" "$work/serial"; then
    mapfile -t differences < <(diff <(od -An -c "$work/expected") <(od -An -c "$work/serial") | head -n 20)
    fail "the bytes differ (Linux and the exit status left, the bare PC right)" "${differences[@]}"
fi
finish
