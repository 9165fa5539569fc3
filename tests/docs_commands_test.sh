#!/usr/bin/env bash
# Every command the README and docs/*.md show is run here, or found in the
# test that runs it. A command is a line starting with "$ " inside a ```sh
# block (continued while it ends in "\"); the lines under it up to the next
# command are output it shows: all it prints, in order, each a whole line,
# but where a line "..." stands for lines left out. A command runs in a scratch
# folder holding links to the tree's top folders and "build" linking to the
# build folder given, with build/platform/linux on PATH, under bash -e, and
# must exit 0. The console ends its lines in CR LF; the CRs are dropped.
# usage: tests/docs_commands_test.sh REPOSITORY_ROOT BUILD_DIR quick|slow|measure
#   quick:   the commands that need no QEMU, and the table of covered ones;
#   slow:    the commands that boot the bare PC in QEMU;
#   measure: the measurements and the benchmarks (many minutes, on demand).
set -u
root=$(cd "${1:?repository root}" && pwd)
build=$(cd "${2:?build folder}" && pwd)
mode=${3:?quick, slow or measure}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$root/tests/lib.sh"

# Commands that need what no test machine has (root, the bench's own
# hardware, a USB stick) or that are a long run of their own, each with the
# test file that runs it or its equivalent, and the words that file must
# hold: COMMAND (its lines joined, runs of spaces as one), then TAB, FILE
# (a "*" searches tests/), TAB, WORDS ("; " between several).
covered=$(cat <<'EOF'
$ ./test.sh           # installs what is missing, builds, runs every test	test.sh	cmake --build build; ctest --test-dir build
$ ./build.sh          # installs what is missing, builds every program and image into build/	tests/build_sh_test.sh	./build.sh -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON; platform/linux/{echo-test,dio-walk,board-shell,frequency-meter}
$ sudo build/platform/linux/echo-test --board direct	tests/kernel/direct_ports_test.sh	/echo-test --board direct
$ sudo setcap cap_sys_rawio+ep build/platform/linux/echo-test    # or once, and run it without sudo	tests/kernel/direct_ports_test.sh	--keep-rawio "${direct[@]}"
$ sudo build/platform/linux/echo-test --board direct --base 0x280	tests/kernel/direct_ports_test.sh	"${direct[@]}" --base 0x280
$ sudo build/platform/linux/echo-test --board direct                 # the board at 0x300	tests/kernel/direct_ports_test.sh	/echo-test --board direct
$ sudo build/platform/linux/board-shell --board direct --base 0x280  # the board at 0x280	tests/kernel/direct_ports_test.sh	--base 0x280; /port-grant-probe 0x280
$ sudo dd if=build/platform/baremetal/echo-test.iso of=/dev/sdX bs=4M conv=fsync status=progress	tests/qemu/timed_run_test.sh	--image "$IMAGE_DIR/echo-test.iso"
$ mcopy -i "$(platform/baremetal/image/files-partition.sh build/platform/baremetal/bench.img)" my-procedure ::procedures/	tests/qemu/bench_image_test.sh	platform/baremetal/image/files-partition.sh" "$work/bench.img"); mcopy -i "$partition"
$ stty -F /dev/ttyUSB0 115200 cs8 -parenb -cstopb raw	tests/qemu/bench_program_run_test.sh	--serial-in "$work/com1.in"
$ while IFS= read -r line; do printf '%s\r' "$line"; sleep 0.3; done < programs/board-shell/procedures/loopback-dio > /dev/ttyUSB0	tests/qemu/bench_program_run_test.sh	--serial-in "$work/com1.in"
$ cmake -S . -B build -DBENCH_PROGRAM_DIRS=~/bench/blink	tests/program_folders_test.sh	configure '~/bench/blink'
EOF
)

# Commands that run until stopped: the output awaited before Ctrl-C, which
# must then end them with 130.
stopped_after() {  # stopped_after COMMAND: prints the awaited output, or nothing
    case $1 in
    '$ ./run.sh'*) echo 'START:' ;;
    esac
}

# The commands of every page, one record each in $work/commands/N.cmd with
# its shown output in N.out and its place in N.where.
mkdir "$work/commands"
awk -v dir="$work/commands" '
    function flush() { if (n) { close(cmd); close(out) } }
    FNR == 1 { fence = 0 }
    /^ *```/ {
        if (!fence) { fence = ($0 ~ /^ *```sh *$/) ? 1 : 2; match($0, /^ */); indent = RLENGTH; next }
        fence = 0; continuing = 0; next
    }
    fence == 1 {
        line = substr($0, indent + 1)
        if (continuing) { printf "%s\n", line > cmd }
        else if (line ~ /^\$ /) {
            flush(); n++
            cmd = dir "/" n ".cmd"; out = dir "/" n ".out"
            printf "%s:%d\n", FILENAME, FNR > (dir "/" n ".where"); close(dir "/" n ".where")
            printf "%s\n", substr(line, 3) > cmd; printf "" > out
        } else if (n) { printf "%s\n", line > out }
        continuing = (line ~ /\\$/)
    }
    END { flush() }
' "$root/README.md" "$root"/docs/*.md

# The scratch folder: the tree's top folders, and build.
mkdir "$work/run"
for entry in "$root"/*; do
    [ "$(basename "$entry")" = build ] || ln -s "$entry" "$work/run/$(basename "$entry")"
done
ln -s "$build" "$work/run/build"
export PATH=$build/platform/linux:$PATH

# One line per command in the report: what was done with it.
report() { printf '%-8s %s  %s\n' "$1" "$2" "$3"; }

# The file a covered command names holds every word given.
check_covered() {  # check_covered WHERE COMMAND FILE WORDS
    local where=$1 command=$2 file=$3 words=$4 word files
    if [ "$file" = '*' ]; then
        files=$(grep -rlF -- "${words%%; *}" "$root/tests" | grep -v docs_commands_test.sh | head -n 1)
        [ -n "$files" ] || {
            fail "$where: no test under tests/ runs: $command" \
                "looked for a file holding: ${words%%; *}"
            return
        }
        file=${files#"$root"/}
    fi
    checks=$((checks + 1))
    local absent=()
    while IFS= read -r word; do
        grep -qF -- "$word" "$root/$file" || absent+=("$word")
    done <<<"${words//; /$'\n'}"
    if [ ${#absent[@]} -ne 0 ]; then
        fail "$where: $file does not run the equivalent of: $command" "${absent[@]/#/missing: }"
    else
        report covered "$where" "$file"
    fi
}

# Runs one command in the scratch folder, its output (both streams) into OUT.
run_command() {  # run_command COMMAND_FILE OUT: the exit status
    local awaited started
    awaited=$(stopped_after "\$ $(head -n 1 "$1")")
    if [ -z "$awaited" ]; then
        (cd "$work/run" && timeout 1200 bash -e "$1" </dev/null 2>&1 | tr -d '\r' >"$2"; exit "${PIPESTATUS[0]}")
        return
    fi
    # run.sh builds its own tree beside the sources, so it runs in a copy of
    # them, from nothing (through ccache, as the suite's build does); in a
    # process group of its own, where Ctrl-C is not ignored.
    rm -rf "$work/copy"
    mkdir "$work/copy"
    tar -C "$root" --exclude='./build*' --exclude=./.git --exclude=./.cache -cf - . | tar -C "$work/copy" -xf -
    set -m
    (cd "$work/copy" && exec bash "$1" </dev/null >"$2" 2>&1) &
    local pid=$!
    set +m
    started=$SECONDS
    until grep -qF -- "$awaited" "$2" 2>/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null || [ $((SECONDS - started)) -ge 1200 ]; then
            break
        fi
        sleep 0.2
    done
    kill -INT -- -"$pid" 2>/dev/null
    wait "$pid"
    local status=$?
    if ! grep -qF -- "$awaited" "$2"; then
        printf '\n(never printed: %s)\n' "$awaited" >>"$2"
        return 1
    fi
    # Ctrl-C is the way the page says it ends: 130.
    if [ $status -ne 130 ]; then
        printf '\n(exit status %s after Ctrl-C, not 130)\n' "$status" >>"$2"
        return 1
    fi
}

mode_of() {  # mode_of COMMAND: the mode that runs it
    if [[ -n $(measured_line "$1") || $1 == *build/bench/* ]]; then
        echo measure
    elif [[ $1 == *scripts/run-qemu.sh* ]]; then
        echo slow
    else
        echo quick
    fi
}

# A measurement ends with its verdict line and fails when it misses its
# goal, which depends on the machine: that line must come, whatever the
# exit status.
measured_line() {  # measured_line COMMAND: the pattern of its verdict line, or nothing
    case $1 in
    *--target\ bare_pass_instructions) echo '^echo pass: [0-9]+ instructions' ;;
    *--target\ boot_to_start) echo '^boot to START: [0-9]+ ms, fastest of' ;;
    *--target\ uefi_pass_rate) echo '^UEFI framebuffer against BIOS text mode: [0-9.]+x' ;;
    *-R\ thread_ping_pong\ *) echo '^([0-9]+: )?switches per second, best of 3: bare PC [0-9]+' ;;
    esac
}

# The lines a page shows under a command are all it prints, in order,
# where a line "..." stands for lines left out (none or more); a page that
# shows no line claims nothing. Says what differs first, and fails then.
shown_differs() {  # shown_differs SHOWN GOT
    [ -s "$1" ] || return 0
    python3 - "$1" "$2" <<'PYTHON'
import re, sys
shown = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
got = open(sys.argv[2], encoding="utf-8", errors="replace").read().splitlines()
# Each shown line a whole line of the output, "..." any run of lines.
pattern = "".join("(?:.*\n)*?" if line == "..." else re.escape(line) + "\n" for line in shown)
if re.fullmatch(pattern, "".join(line + "\n" for line in got)):
    sys.exit(0)
missing = [line for line in shown if line != "..." and line not in got]
if missing:
    print("shown but not printed: " + missing[0])
elif "..." not in shown:
    print(f"the page shows {len(shown)} lines of the {len(got)} printed, with no '...' where lines are left out")
else:
    print("the lines shown come in another order or with lines between them that no '...' marks")
sys.exit(1)
PYTHON
}

# A command as the table names it: its lines joined, runs of spaces as one.
key() { sed 's/\\$//' "$1" | paste -sd ' ' | tr -s ' '; }
covered=$(awk -F '\t' -v OFS='\t' '{ gsub(/  +/, " ", $1); print }' <<<"$covered")

count=$(find "$work/commands" -name '*.cmd' | wc -l)
[ "$count" -gt 0 ] || fail "no command found in the pages"
for ((i = 1; i <= count; ++i)); do
    printf '$ %s\n' "$(key "$work/commands/$i.cmd")"
done >"$work/keys"
for ((i = 1; i <= count; ++i)); do
    where=$(cat "$work/commands/$i.where")
    where=${where#"$root"/}
    command=$(sed -n "${i}p" "$work/keys")
    command=${command#\$ }
    row=$(c="\$ $command" awk -F '\t' '$1 == ENVIRON["c"]' <<<"$covered")
    if [ -n "$row" ]; then
        [ "$mode" = quick ] && check_covered "$where" "$command" "$(cut -f 2 <<<"$row")" "$(cut -f 3 <<<"$row")"
        continue
    fi
    [ "$(mode_of "$command")" = "$mode" ] || continue
    # What a run in QEMU leaves is read once the event it waits for has
    # come, never after a fixed time that a busy machine may not suffice.
    if [[ $command == *scripts/run-qemu.sh* && $command != *--until* &&
        ( -s $work/commands/$i.out || $command == *'&&'* ) ]]; then
        checks=$((checks + 1))
        fail "$where: runs QEMU for a fixed time, then reads what it left: $command" \
            "give --until EVENT, the event what is read waits for"
        continue
    fi
    # A window needs a display: the same run without one, for its usual two
    # seconds.
    sed -i 's/ --window\b/ --no-display/' "$work/commands/$i.cmd"
    checks=$((checks + 1))
    started=$SECONDS
    run_command "$work/commands/$i.cmd" "$work/commands/$i.got"
    status=$?
    took="$((SECONDS - started)) s"
    verdict=$(measured_line "$command")
    if [ -n "$verdict" ]; then
        if grep -qE -- "$verdict" "$work/commands/$i.got"; then
            report measured "$where" "$(grep -E -- "$verdict" "$work/commands/$i.got" | head -n 1) ($took)"
        else
            fail "$where: no verdict line ($verdict) from: $command" "$(tail -n 5 "$work/commands/$i.got" | cut -c 1-200)"
        fi
        continue
    fi
    if [ $status -ne 0 ]; then
        fail "$where: exit status $status: $command" \
            "$(tail -n 5 "$work/commands/$i.got" | cut -c 1-200)"
        continue
    fi
    [ -s "$work/commands/$i.out" ] && checks=$((checks + 1))
    if ! differs=$(shown_differs "$work/commands/$i.out" "$work/commands/$i.got"); then
        fail "$where: the output differs from what the page shows: $command" "$differs" \
            "came:  $(head -n 3 "$work/commands/$i.got" | cut -c 1-200 | paste -sd '|')"
    else
        report ran "$where" "$command ($took)"
    fi
done

# Every row of the table is a command a page still shows.
if [ "$mode" = quick ]; then
    while IFS=$'\t' read -r command _; do
        checks=$((checks + 1))
        grep -qxF -- "$command" "$work/keys" || fail "the table names a command no page shows: $command"
    done <<<"$covered"
fi

if [ "$failures" -ne 0 ]; then
    echo "docs commands ($mode): $failures of $checks checks failed"
    exit 1
fi
echo "docs commands ($mode): $checks checks passed"
