#!/usr/bin/env bash
# Shows that the echo pass compiles to the same instructions as the pass
# written by hand: disassembles both from a build tree and diffs them with
# addresses and relocation targets stripped. Exit 0 only when both bodies
# are found and match.
# usage: bench/echo_pass_disasm.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
app=$(find "$build" -path '*echo_test_code.dir*echo_test.cpp.o' | head -n1)
hand=$(find "$build" -path '*echo_pass_bench.dir*hand_written_pass.cpp.o' | head -n1)
[ -n "$app" ] && [ -n "$hand" ] || { echo "error: build $build first (targets echo_test_code, echo_pass_bench)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

body() {  # body OBJECT FUNCTION: the instructions alone
    objdump -d --no-show-raw-insn -C "$1" | sed -n "/<$2()>:/,/^\$/p" | sed 1d |
        awk -F'\t' 'NF >= 2 { print $2 }' | sed -E 's/[0-9a-f]+ <[^>]*>/<target>/; s/0x0\(%rip\)/<global>(%rip)/; s/ +$//' |
        grep -v '^nop' || true
}
body "$app" echoPass >"$work/echo_pass.s"
body "$hand" handWrittenPass >"$work/hand_pass.s"
echo "echoPass: $(wc -l <"$work/echo_pass.s") instructions; handWrittenPass: $(wc -l <"$work/hand_pass.s")"
for f in echo_pass hand_pass; do
    if [ ! -s "$work/$f.s" ]; then
        echo "FAIL: no instructions found for ${f/_pass/} pass (function renamed, or built without it?)" >&2
        exit 1
    fi
done
if ! diff -u "$work/hand_pass.s" "$work/echo_pass.s"; then
    echo "FAIL: echoPass does not compile to the hand-written pass" >&2
    exit 1
fi
echo "identical"
cat "$work/echo_pass.s"
