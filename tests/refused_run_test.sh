#!/usr/bin/env bash
# A run refused touches no file, whatever the program: every bench program
# that takes arguments, given a bad one, on the simulated board with a
# trace, a waveform (and its .gtkw) and a screen dump named. Existing files
# stay byte for byte, new ones are not made. Most programs refuse inside
# their own entry (no check declared to the host), so the host cannot know
# the run is refused until it ends: the files are begun only at the run's
# first port access or wait. Against that, a run that ends well without
# either has its files begun, empty. echo-test, blink and key-report take
# no arguments and refuse none; program_folders_test.sh holds a program of
# a user's own that returns a failure at once.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/lib.sh"

printf 'dio set 8\n' >"$work/bad-script"
outputs() {  # outputs NAME: the host options naming NAME's files in $work
    echo "--console screen --trace $work/$1.trace --vcd $work/$1.vcd --screen-dump $work/$1.dump"
}
while IFS='|' read -r name program arguments status; do
    program_path=${!program:?path to $program}
    arguments=${arguments//DIR/$work}
    for file in kept.trace kept.vcd kept.vcd.gtkw kept.dump; do
        printf 'precious %s\n' "$file" >"$work/$file"
    done
    # shellcheck disable=SC2046,SC2086
    "$program_path" $(outputs kept) -- $arguments </dev/null >"$work/out" 2>"$work/err"
    check "$name: exit status" "$status" $?
    check "$name: every existing file as it was" "kept.trace kept|kept.vcd kept|kept.vcd.gtkw kept|kept.dump kept" \
        "$(for file in kept.trace kept.vcd kept.vcd.gtkw kept.dump; do
            cmp -s "$work/$file" <(printf 'precious %s\n' "$file") && echo "$file kept" || echo "$file changed"
        done | paste -sd '|')"
    rm -f "$work"/new.*
    # shellcheck disable=SC2046,SC2086
    "$program_path" $(outputs new) -- $arguments </dev/null >"$work/out" 2>"$work/err"
    check "$name: no file made" "" "$(cd "$work" && ls new.* 2>/dev/null)"
done <<'CASES'
board-shell, a bad script (checked before the run)|BOARD_SHELL|DIR/bad-script|2
board-shell, an unknown option|BOARD_SHELL|--keep-goin|2
dio-walk, a step out of range|DIO_WALK|99999|2
dio-walk, two steps|DIO_WALK|25 25|2
frequency-meter, a count of 1|FREQUENCY_METER|1 1|2
frequency-meter, no gate time|FREQUENCY_METER|100|2
frequency-meter, a third word other than cascade|FREQUENCY_METER|100 10 cascades|2
same-bytes, no file named (after its output)|SAME_BYTES||2
CASES

# An output that is standard output while the console (and so a report)
# goes there, or a file one of the program's arguments names: refused by
# device and inode, one line, exit 2, the file as it was. Standard output
# is appended to, so that the shell leaves the file whole too. Rows:
# NAME|COMMAND, FILE the file at stake, in $work.
printf 'dio write 0x01\ndio read == 0x01\n' >"$work/ok.bs"
export ECHO_TEST BOARD_SHELL SAME_BYTES work
# shellcheck disable=SC2016 # each command expands in its own bash -c
clash_runs=(
    'echo-test: --vcd over standard output with the console|"$ECHO_TEST" --port-a 0x41 --passes 3 --console raw --vcd FILE >>FILE'
    'board-shell: --trace over standard output with the JUnit report|"$BOARD_SHELL" --cable dio-out-to-in --trace FILE "$work/ok.bs" --report junit >>FILE'
    'board-shell: --trace - with the JUnit report|"$BOARD_SHELL" --cable dio-out-to-in --trace - "$work/ok.bs" --report junit >>FILE'
    'board-shell: --trace /dev/stdout with TAP|"$BOARD_SHELL" --cable dio-out-to-in --trace /dev/stdout "$work/ok.bs" --report tap >>FILE'
    'same-bytes: --trace over the file it reads|"$SAME_BYTES" --trace FILE -- FILE'
    'same-bytes: --vcd over the file it reads, through a link|"$SAME_BYTES" --vcd "$work/alias/clash" -- FILE'
)
ln -s "$work" "$work/alias"
for row in "${clash_runs[@]}"; do
    IFS='|' read -r name command <<<"$row"
    printf 'precious\n' >"$work/clash"
    bash -c "${command//FILE/\"\$work/clash\"}" </dev/null 2>"$work/err"
    check "$name: exit status" 2 $?
    check "$name: one line naming the clash" 1 "$(grep -c -E ' is (standard output|the program.s argument)' "$work/err")$(sed -n 2p "$work/err")"
    check "$name: the file as it was" precious "$(cat "$work/clash")"
done

# Ended well, having touched neither the board nor the clock: its files
# begun all the same, the trace empty, the waveform's header
for file in kept.trace kept.vcd kept.vcd.gtkw; do printf 'precious\n' >"$work/$file"; done
"$KEY_REPORT" --trace "$work/kept.trace" --vcd "$work/kept.vcd" -- lines </dev/null >"$work/out" 2>"$work/err"
check "key-report, ended well: exit status" 0 $?
check "key-report, ended well: the trace emptied" 0 "$(stat -c %s "$work/kept.trace")"
check "key-report, ended well: the waveform begun" "\$version key-report simulated board \$end|yes" \
    "$(head -n 1 "$work/kept.vcd")|$(grep -q "$work/kept.vcd" "$work/kept.vcd.gtkw" && echo yes)"

echo "$((checks - failures)) passed, $failures failed"
[ $failures -eq 0 ]
