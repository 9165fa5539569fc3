#!/usr/bin/env bash
# The same C++ program prints the same bytes under Linux on the simulated
# board and booted on the bare PC in QEMU: <iomanip>, std::string and
# std::vector, a double, an exception, std::ifstream on a file (on the bare
# PC one from the boot medium) and a std::uint8_t. On the medium the file
# cannot be written. An exception nobody catches ends the program as under
# Linux: the library's message on standard error, then abort's status.
# printf, puts and fwrite mixed with std::cout give the same bytes on both.
# Needs SAME_BYTES and STDIO_MIX (the Linux programs) and SAMPLE (the text
# file same-bytes reads).
# shellcheck source=tests/qemu/qemu_test_lib.sh
source "$(dirname "$0")/qemu_test_lib.sh"
: "${SAME_BYTES:?path to the Linux same-bytes}" "${SAMPLE:?the text file it reads}"
: "${STDIO_MIX:?path to the Linux stdio-mix}"

"$SAME_BYTES" "$SAMPLE" >"$work/linux.out" 2>"$work/linux.err"
check "Linux exit status" 0 $?
check "Linux standard error" "" "$(cat "$work/linux.err")"
# A cut at the first line would leave too little to compare.
check "Linux wrote the file's four lines" yes "$(grep -aq 'file lines 4' "$work/linux.out" && echo yes || echo no)"

# Four boots, each about 10 s at load 20: one that hangs says so well within
# the test's limit.
bare() {  # bare ARGS: same-bytes.elf with the file on its medium; COM1 in $work/serial
    run_qemu --image "$IMAGE_DIR/same-bytes.elf" --append "$1" --file "$SAMPLE:/data/sample.txt" \
        --no-display --serial "$work/serial" --until halt --timeout 120
    check "run-qemu.sh exit status ($1)" 0 $?
}

bare /data/sample.txt
# The bare PC adds its exit status line; everything before it is compared.
head -c -"$(tail -n 1 "$work/serial" | wc -c)" "$work/serial" >"$work/bare.out"
check "the exit status line" "same-bytes: exit status 0"$'\r' "$(tail -n 1 "$work/serial")"
checks=$((checks + 1))
if ! cmp -s "$work/linux.out" "$work/bare.out"; then
    mapfile -t differences < <(diff <(od -An -c "$work/linux.out") <(od -An -c "$work/bare.out") | head -n 20)
    fail "the bytes differ (Linux left, bare PC right)" "${differences[@]}"
fi

"$STDIO_MIX" --console raw -- mixed >"$work/linux-mix.out"
check "Linux stdio-mix exit status" 0 $?
run_qemu --image "$IMAGE_DIR/stdio-mix.elf" --append mixed --no-display --serial "$work/serial" --until halt \
    --timeout 120
check "run-qemu.sh exit status (stdio-mix)" 0 $?
# Its last line has no line feed: the bare PC's status line begins one.
line_end=
[ "$(tail -c 1 "$work/linux-mix.out")" = "" ] || line_end="0d 0a "
check "stdio-mix: C's and C++'s lines, the same bytes on both" \
    "$(hex "$work/linux-mix.out") $line_end$(printf 'stdio-mix: exit status 0\r\n' | hex)" "$(hex "$work/serial")"

bare "/data/sample.txt write"
check "writing on the medium is refused" "write: Read-only file system"$'\r' "$(grep -a '^write:' "$work/serial")"
bare "/data/sample.txt throw"
check "an uncaught exception: the library's message and abort's status" \
    "terminate called after throwing an instance of 'std::runtime_error'|  what():  thrown on purpose|same-bytes: exit status 134" \
    "$(tr -d '\r' <"$work/serial" | tail -n 3 | paste -sd '|')"
finish
