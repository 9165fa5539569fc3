#!/usr/bin/env bash
# Shows that the echo pass compiles to the same instructions as the pass
# written by hand: disassembles both from a build tree and diffs them with
# addresses and relocation targets stripped. Exit 0 when they match.
# usage: bench/echo_pass_disasm.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
app=$(find "$build" -path '*echo_app.dir*echo_routine.cpp.o' | head -n1)
hand=$(find "$build" -path '*echo_pass_bench.dir*hand_written_pass.cpp.o' | head -n1)
[ -n "$app" ] && [ -n "$hand" ] || { echo "error: build $build first (targets echo_app, echo_pass_bench)" >&2; exit 1; }

body() {  # body OBJECT FUNCTION: the instructions alone
    objdump -d --no-show-raw-insn -C "$1" | sed -n "/<$2()>:/,/^\$/p" | sed 1d |
        awk -F'\t' 'NF >= 2 { print $2 }' | sed -E 's/[0-9a-f]+ <[^>]*>/<target>/; s/0x0\(%rip\)/<global>(%rip)/; s/ +$//' |
        grep -v '^nop'
}
body "$app" echoPass >"${TMPDIR:-/tmp}/echo_pass.s"
body "$hand" handWrittenPass >"${TMPDIR:-/tmp}/hand_pass.s"
echo "echoPass: $(wc -l <"${TMPDIR:-/tmp}/echo_pass.s") instructions; handWrittenPass: $(wc -l <"${TMPDIR:-/tmp}/hand_pass.s")"
if diff -u "${TMPDIR:-/tmp}/hand_pass.s" "${TMPDIR:-/tmp}/echo_pass.s"; then
    echo "identical"
    cat "${TMPDIR:-/tmp}/echo_pass.s"
fi
