#!/usr/bin/env bash
# echo-test --board direct under a real Linux kernel: Debian's kernel boots in
# QEMU with a bare initramfs whose /init runs the statically linked program
# with its output on the serial line. isa-debugcon devices stand in for the
# board: a read of port A (0x304) returns a fixed byte, and every byte written
# to port A, port B (0x305) or the control register (0x307) lands in a file.
# Four guests run side by side: two echo runs as root, one as a user with
# CAP_SYS_RAWIO alone, and one as an unprivileged user whose ioperm the
# kernel refuses. Then two with the board at 0x280 (--base): an echo run
# reaching it there, and a probe of which ports the kernel then lets through.
set -u
prog=${ECHO_TEST_STATIC:?path to echo-test-static}
probe=${PORT_GRANT_PROBE:?path to port-grant-probe}
init=${GUEST_INIT:?path to guest-init}
cache=${KERNEL_CACHE:?folder for the downloaded kernel}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$here/../lib.sh"
# Generous: the guests boot a whole kernel without acceleration, and the
# machine may be busy; so busy, at times, that the kernel would find the
# timer's interrupt late and panic, were its check not turned off
# (no_timer_check, as for other virtual machines). The kernel's own tests
# of its ciphers, seconds of each boot, are skipped (cryptomgr.notests):
# nothing here uses them.
guest_seconds=400

if ! kernel=$("$here/debian_kernel.sh" "$cache"); then
    echo "FAIL: no kernel to boot"
    exit 1
fi
if ! grep -qx 'CONFIG_X86_IOPL_IOPERM=y' "$(dirname "$kernel")/config"; then
    echo "FAIL: $kernel is built without ioperm (CONFIG_X86_IOPL_IOPERM); nothing here can pass"
    exit 1
fi

# The root folder must be searchable by the unprivileged user too.
mkdir -m 755 "$work/root"
cp "$init" "$work/root/init"
cp "$prog" "$work/root/echo-test"
cp "$probe" "$work/root/port-grant-probe"
# Not compressed: the guest would take a second or two to inflate it.
(cd "$work/root" && find . | cpio -o -H newc --quiet -R 0:0) >"$work/initrd.cpio"

# The board's devices sit at base (default 0x300) + 4, 5 and 7.
boot() {  # [base=ADDR] boot NAME PORT-A-BYTE INIT-ARGUMENTS...; leaves NAME/{serial,port-a,port-b,control,status}
    local dir=$work/$1 readback=$2 at=$((${base:-0x300}))
    shift 2
    mkdir "$dir"
    timeout -k 5 "$guest_seconds" qemu-system-x86_64 \
        -kernel "$kernel" -initrd "$work/initrd.cpio" \
        -append "console=ttyS0 quiet panic=-1 no_timer_check cryptomgr.notests -- $*" \
        -display none -serial "file:$dir/serial" -m 512 -no-reboot \
        -chardev "file,id=port-a,path=$dir/port-a" \
        -device "isa-debugcon,iobase=$((at + 4)),readback=$readback,chardev=port-a" \
        -chardev "file,id=port-b,path=$dir/port-b" -device "isa-debugcon,iobase=$((at + 5)),chardev=port-b" \
        -chardev "file,id=control,path=$dir/control" -device "isa-debugcon,iobase=$((at + 7)),chardev=control" \
        >"$dir/qemu.log" 2>&1
    echo $? >"$dir/status"
}

hex_times() { repeat "$1" "$2" | hex; }  # hex_times BYTES N: BYTES N times, in hex
visible() { cat -v | sed -z 's/\n/^J/g'; }

show_guest() {  # show_guest NAME: what the guest's serial line and QEMU said
    echo "  serial console of $1 (last lines):"
    # A run that never stops may have written megabytes on one line.
    tail -c 4000 "$work/$1/serial" 2>/dev/null | cat -v | tail -n 25 | cut -c 1-160 | sed 's/^/    /'
    if [ -s "$work/$1/qemu.log" ]; then
        echo "  qemu said:"
        sed 's/^/    /' "$work/$1/qemu.log"
    fi
}

check_powered_off() {  # check_powered_off NAME; 1 if the guest did not stop by itself
    local status
    status=$(cat "$work/$1/status")
    if [ "$status" = 124 ]; then
        fail "$1" "the guest did not power off within $guest_seconds s"
        return 1
    elif [ "$status" != 0 ]; then
        fail "$1" "qemu-system-x86_64 exited with status $status"
        return 1
    fi
}

check_record() {  # check_record NAME FILE EXPECTED-HEX WHAT
    local actual
    actual=$(hex <"$work/$1/$2")
    if [ "$actual" != "$3" ]; then
        fail "$1" "$4: expected $(wc -w <<<"$3") bytes [${3:0:30}], got $(wc -w <<<"$actual") [${actual:0:30}]"
    fi
}

# NAME/expected is the program's whole output; on the serial line /init
# frames it, so nothing may come between the frame and it.
check_framed_output() {  # check_framed_output NAME EXIT-STATUS
    local expected
    expected=$({ printf '=== run\n'; cat "$work/$1/expected"; printf '=== exit %s\n' "$2"; } | hex)
    if [[ " $(hex <"$work/$1/serial") " != *" $expected "* ]]; then
        fail "$1" "the serial line does not hold exactly: === run, the $(wc -c <"$work/$1/expected") bytes \
[$(head -c 24 "$work/$1/expected" | visible)...], === exit $2"
    fi
}

# Root, and a user holding CAP_SYS_RAWIO alone, are granted the ports.
echo_passes=1000
line_feed_passes=100
rawio_passes=200
direct=(/echo-test --board direct --console raw)
boot echo 0x41 "${direct[@]}" --passes "$echo_passes" &
boot line_feed 0x0A "${direct[@]}" --passes "$line_feed_passes" &
boot rawio 0x41 --uid 65534 --keep-rawio "${direct[@]}" --passes "$rawio_passes" &
boot refused 0x41 --uid 65534 "${direct[@]}" --passes "$echo_passes" &
wait
# Apart, so that no more guests share the processors than before.
base_passes=200
base=0x280 boot base_280 0x41 "${direct[@]}" --base 0x280 --passes "$base_passes" &
base=0x280 boot probe_280 0x41 /port-grant-probe 0x280 0x27F 0x28C 0x304 0x307 &
wait

# START: then one echo per pass: the byte on the console (0x0A as CR LF),
# the mode word at 0x307, port A's byte at 0x305, port A never written.
check_echoes() {  # check_echoes NAME PASSES CONSOLE-BYTES PORT-B-BYTE
    local name=$1 passes=$2
    { printf 'START:\r\n'; repeat "$3" "$passes"; } >"$work/$name/expected"
    check_framed_output "$name" 0
    check_record "$name" control "$(hex_times $'\x90' "$passes")" "mode word 0x90 once per pass at 0x307"
    check_record "$name" port-b "$(hex_times "$4" "$passes")" "port A's byte once per pass at 0x305"
    check_record "$name" port-a "" "port A is only read"
}
check_echo() { check_echoes echo "$echo_passes" A A; }
check_line_feed() { check_echoes line_feed "$line_feed_passes" $'\r\n' $'\n'; }
check_rawio() { check_echoes rawio "$rawio_passes" A A; }
# The devices at 0x284, 0x285 and 0x287: the same echo there.
check_base_280() { check_echoes base_280 "$base_passes" A A; }

# Granted 0x280-0x28B, each of the twelve can be read; the ports just
# outside and the default base's are stopped by the kernel (SIGSEGV).
check_probe_280() {
    {
        printf '0x%03X read\n' $(seq $((0x280)) $((0x28B)))
        printf '0x%03X refused: signal 11\n' 0x27F 0x28C 0x304 0x307
    } >"$work/probe_280/expected"
    check_framed_output probe_280 0
    check_record probe_280 port-a "" "port A only read"
}

# Refused: one line naming the ports and the remedy, exit 1, and not one
# port touched (an in or out without the grant would also end in SIGSEGV).
check_refused() {
    awk '/^=== run$/ { inside = 1; next } /^=== / { inside = 0 } inside' "$work/refused/serial" \
        >"$work/refused/expected"
    if [ "$(wc -l <"$work/refused/expected")" != 1 ]; then
        fail refused "expected one line of output, got $(wc -l <"$work/refused/expected")"
    elif ! grep -q 'no access to I/O ports 0x300-0x30B: Operation not permitted.*CAP_SYS_RAWIO' \
        "$work/refused/expected"; then
        fail refused "the line does not name the ports, the refusal and the remedy"
    fi
    check_framed_output refused 1
    local record
    for record in port-a port-b control; do
        check_record refused "$record" "" "$record untouched"
    done
}

for guest in echo line_feed rawio refused base_280 probe_280; do
    before=$failures
    if check_powered_off "$guest"; then
        "check_$guest"
    fi
    if [ $failures -ne $before ]; then
        show_guest "$guest"
    fi
done

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "direct port access under $(basename "$(dirname "$kernel")"): echoes as root and with CAP_SYS_RAWIO, refusal clean, the board at 0x280 alone granted"
