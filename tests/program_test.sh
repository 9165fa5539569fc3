#!/usr/bin/env bash
# Runs the built echo-test as a user would and checks what it prints, what it
# traces and how it exits.
set -u
prog=${ECHO_TEST:?path to echo-test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

# Standard output is a pipe here, so the console takes the host channel.
"$prog" --port-a 0x41 --passes 3 --trace "$work/trace" >"$work/out" 2>"$work/err"
check "exit after passes" 0 $?
check "banner and three echoes" "53 54 41 52 54 3a 0d 0a 41 41 41" "$(hex "$work/out")"
check "nothing on stderr" "" "$(cat "$work/err")"
expected_trace=$(for _ in 1 2 3; do printf 'W 0x307 0x90\nR 0x304 0x41\nW 0x305 0x41\n'; done)
check "trace of three passes" "$expected_trace" "$(cat "$work/trace")"

"$prog" --console host --port-a 10 --passes 2 >"$work/out"
check "line feed echoed as CR LF" "53 54 41 52 54 3a 0d 0a 0d 0a 0d 0a" "$(hex "$work/out")"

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
for args in "--port-a 256" "--port-a x" "--passes -1" "--board pci" "--console vga" "--bogus"; do
    # shellcheck disable=SC2086
    "$prog" $args --passes 1 >"$work/out" 2>"$work/err"
    check "exit code for $args" 2 $?
    check "stdout untouched for $args" 0 "$(stat -c %s "$work/out")"
    check "stderr names the problem for $args" 1 "$(head -n1 "$work/err" | grep -c -- "${args%% *}")"
    if [ "$args" = --bogus ]; then
        check "unknown option shows the usage" 1 "$(grep -c '^usage: echo-test' "$work/err")"
    else
        check "bad value is one line for $args" 1 "$(wc -l <"$work/err" | tr -d ' ')"
    fi
done
"$prog" --trace "$work/no/such/dir/trace" --passes 1 >"$work/out" 2>"$work/err"
check "unwritable trace exits 2" 2 $?
check "unwritable trace runs nothing" 0 "$(stat -c %s "$work/out")"
check "unwritable trace names the path" 1 "$(grep -c "no/such/dir/trace" "$work/err")"

"$prog" --help >"$work/out"
check "help exits 0" 0 $?
check "help shows usage" 1 "$(grep -c '^usage: echo-test' "$work/out")"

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
fi

# A stop signal ends the run cleanly, with every traced line complete.
"$prog" --port-a 0x41 --console none --trace "$work/trace" &
pid=$!
sleep 0.5
kill -TERM $pid
wait $pid
check "SIGTERM exit status" 143 $?
check "trace ends on a whole line" "" "$(tail -c1 "$work/trace" | tr -d '\n')"
# Every line is the next access of a pass, in order; the signal may cut the
# last pass short but never reorders or loses an access before it.
whole_passes() {
    awk 'BEGIN { split("W 0x307 0x90|R 0x304 0x41|W 0x305 0x41", pass, "|") }
         $0 != pass[(NR - 1) % 3 + 1] { bad = 1 }
         END { print (NR >= 3 && !bad) }' "$1"
}
check "trace passes are whole" 1 "$(whole_passes "$work/trace")"

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
