#!/usr/bin/env bash
# C's standard output goes through the same console as std::cout: the same
# bytes on standard output (--console raw), none with --console none, the
# same cells on the screen; its last unfinished line is not lost, and a
# write that fails ends the run with a non-zero status.
set -u
prog=${STDIO_MIX:?path to stdio-mix}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

expected="one 1\r\ntwo\r\nthree\r\nfour\r\nfive\r\nend"
for way in c++ c mixed; do
    "$prog" --console raw -- "$way" >"$work/raw-$way" 2>"$work/err"
    check "raw $way: exit 0" "0 " "$? $(cat "$work/err")"
    check "raw $way: the bytes" "$(printf "$expected" | hex)" "$(hex "$work/raw-$way")"

    "$prog" --console none -- "$way" >"$work/none-$way" 2>"$work/err"
    check "none $way: exit 0, nothing written" "0 0" "$? $(stat -c %s "$work/none-$way")"

    "$prog" --console screen --screen-dump "$work/dump-$way" -- "$way" >"$work/screen-$way" 2>"$work/err"
    check "screen $way: exit 0" "0 " "$? $(cat "$work/err")"
    check "screen $way: the cells as std::cout's" "$(hex "$work/dump-c++")" "$(hex "$work/dump-$way")"
    check "screen $way: nothing beside the screen" 0 "$(stat -c %s "$work/screen-$way")"
done
# The dump holds the lines themselves, not blanks.
check "screen: the first row" "6f 07 6e 07 65 07 20 07 31 07" "$(head -c 10 "$work/dump-c" | hex)"
check "screen: the unfinished line on row 6" "65 07 6e 07 64 07" "$(head -c $((5 * 160 + 6)) "$work/dump-c" | tail -c 6 | hex)"

# Every way to the two streams, a letter each, in the order called: C's and
# C++'s writes to standard output share the console, standard error goes
# to descriptor 2, and a write to descriptor 1 is not the console's (no CR,
# not dropped by --console none). Rows: CONSOLE|STDOUT BYTES|STDERR.
streams_cases=(
    'raw|abe\r\nfg\r\nh\n|cd'
    'none|h\n|cd'
)
for row in "${streams_cases[@]}"; do
    IFS='|' read -r console bytes errors <<<"$row"
    "$prog" --console "$console" -- streams >"$work/streams" 2>"$work/err"
    check "streams, --console $console: exit 0" 0 $?
    check "streams, --console $console: standard output in call order" "$(printf '%b' "$bytes" | hex)" "$(hex "$work/streams")"
    check "streams, --console $console: standard error" "$errors" "$(cat "$work/err")"
done

# A full disk: the run ends with its status and says why.
"$prog" --console raw -- c >/dev/full 2>"$work/err"
check "a full disk: exit 1" 1 $?
check "a full disk: said once" "stdio-mix: standard output: No space left on device" "$(cat "$work/err")"

if [ $failures -ne 0 ]; then
    echo "$failures of $checks checks failed"
    exit 1
fi
echo "all $checks checks passed"
