# shellcheck shell=bash
# Sourced by the QEMU tests: checks that say what differed, the text screen
# read cell by cell, and runs of scripts/run-qemu.sh, free or under gdb.
# Needs RUN_QEMU (the script) and IMAGE_DIR (where echo-test.elf lies).
set -u
: "${RUN_QEMU:?path to scripts/run-qemu.sh}" "${IMAGE_DIR:?folder of echo-test.elf}"
work=$(mktemp -d)
# What the script starts in the background (QEMU, run-qemu.sh): put in
# $background, ended (and reaped quietly) with end_background or at exit.
background=()
end_background() {
    local pid
    for pid in "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${background[@]}"; do wait "$pid" 2>/dev/null || true; done
    background=()
}
trap 'end_background; rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

finish() {
    if [ "$failures" -ne 0 ]; then
        for log in "$work"/*.out; do
            [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
        done
        exit 1
    fi
    echo "all checks passed"
}

size() { stat -c %s "$1"; }

# Until COMMAND succeeds, while what runs in the background (QEMU) runs: a
# failed check naming WHAT when it ends first, or after $patience seconds,
# generous, as the machine may be busy.
patience=240
wait_for() {  # wait_for WHAT COMMAND...
    local what=$1 deadline=$((SECONDS + patience)) pid
    shift
    until "$@"; do
        for pid in "${background[@]}"; do
            kill -0 "$pid" 2>/dev/null || { fail "$what: not seen before the machine stopped"; return 1; }
        done
        if [ $SECONDS -ge $deadline ]; then
            fail "$what: not seen within $patience s"
            return 1
        fi
        sleep 0.1
    done
}

# The distinct bytes of a recording, in hex, one line: "41" or "" when empty.
distinct_bytes() { od -An -v -tx1 "$1" | tr -s ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' ' | sed 's/ $//'; }

# A screen dump as 2000 cells, one per line, in hex as the PC holds them:
# attribute in the high byte, character in the low ("0741").
cells() { od -An -v -tx2 -w2 "$1" | tr -d ' '; }

cell_lines() { repeat "$1"$'\n' "$2"; }  # cell_lines CELL COUNT: COUNT lines of CELL

blank=0720

# One row of the screen: TEXT in light grey on black, blanks after it.
text_row() {  # text_row TEXT
    local i
    for ((i = 0; i < ${#1}; ++i)); do printf '07%02x\n' "'${1:i:1}"; done
    cell_lines "$blank" $((80 - ${#1}))
}

# Row 0 as the banner leaves it: START: and blanks.
banner_row() {
    local c
    for c in 53 54 41 52 54 3a; do echo "07$c"; done
    cell_lines "$blank" 74
}

# The screen after the banner and PASSES echoes of a glyph byte (no control
# byte): rows fill from row 1, and once the screen is full every 80th
# character scrolls it by a row.
screen_after() {  # screen_after GLYPH_HEX PASSES
    local glyph=07$1 used=$((80 + $2))
    if [ "$used" -le 2000 ]; then
        banner_row
        cell_lines "$glyph" "$2"
        cell_lines "$blank" $((2000 - used))
    else
        local last_row=$(((used - 2001) % 80 + 1))
        cell_lines "$glyph" $((1920 + last_row))
        cell_lines "$blank" $((80 - last_row))
    fi
}

# Compares cells, one per line, with the expected ones; names the first
# that differ by row and column.
check_cells() {  # check_cells NAME EXPECTED_CELLS_FILE ACTUAL_CELLS_FILE
    if ! cmp -s "$2" "$3"; then
        echo "FAIL: $1: $(wc -l <"$2") cells expected, $(wc -l <"$3") read; first differences:"
        paste -d ' ' "$2" "$3" | awk '$1 != $2 { printf "  row %d col %d: expected %s, got %s\n", (NR-1)/80, (NR-1)%80, $1, $2; if (++n == 8) exit }'
        failures=$((failures + 1))
    fi
}

check_screen() {  # check_screen NAME DUMP EXPECTED_CELLS_FILE
    cells "$2" >"$2.cells"
    check_cells "$1" "$3" "$2.cells"
}

# Runs scripts/run-qemu.sh; its output goes to $work/run.out.
run_qemu() {
    "$RUN_QEMU" "$@" >"$work/run.out" 2>&1
}

# gdb commands before it connects; under UEFI the machine is a 64-bit PC
# even while the program runs in 32-bit mode.
gdb_prelude=()

# Starts QEMU paused under scripts/run-qemu.sh, attaches gdb to it, runs the
# gdb commands in FILE and then ENDING: kill (QEMU ends at once) or detach
# (the machine runs on until run-qemu.sh stops it). gdb's own exit status
# says little (a kill may break its pipe), so a marker shows that every
# command ran ($work/gdb.done), and another that gdb has let go
# ($work/gdb.ended): events for run-qemu.sh's --until. Output: $work/run.out
# and $work/gdb.out.
run_under_gdb() {  # run_under_gdb ELF GDB_COMMANDS_FILE ENDING RUN_QEMU_ARGS...
    local elf=$1 ending=$3
    { cat "$2"; echo "shell touch $work/gdb.done"; echo "$ending"; echo "shell touch $work/gdb.ended"; } >"$work/session.gdb"
    shift 3
    local socket=$work/gdb.sock i
    rm -f "$socket" "$work/gdb.done" "$work/gdb.ended"
    "$RUN_QEMU" --image "$elf" --gdb "$socket" "$@" >"$work/run.out" 2>&1 &
    local run=$!
    local started=$SECONDS
    until [ -S "$socket" ]; do
        if ! kill -0 "$run" 2>/dev/null || [ $((SECONDS - started)) -ge 120 ]; then
            fail "waited $((SECONDS - started)) s for QEMU's gdb socket" "came: $(tail -n 3 "$work/run.out" | paste -sd '|')"
            break
        fi
        sleep 0.1
    done
    timeout 500 gdb -batch -nx "${gdb_prelude[@]}" -ex "target remote $socket" -x "$work/session.gdb" "$elf" >"$work/gdb.out" 2>&1
    wait "$run"
    local run_status=$?
    check "every gdb command ran" yes "$([ -e "$work/gdb.done" ] && echo yes || echo no)"
    check "run-qemu.sh exit status" 0 "$run_status"
}
