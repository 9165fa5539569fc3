#!/usr/bin/env bash
# Dependencies point one way. Each folder's C++ files may include their own
# folder's headers and those the table below allows, nothing else; angle
# brackets are the C++ standard library's (<cstdint>, never <unistd.h>)
# unless the table says "system". A folder with a row of its own inside
# another's is a room apart: its files keep to its row, and a folder in a
# row (its own included) covers none of it unless the row names it too.
# A top folder holding C++ files that is not in the table fails too, so a
# new folder gets its row. No parts include each other, however far round,
# inside a folder or across. Every include that breaks this is named.
# usage: tests/layering_test.sh [REPOSITORY_ROOT]
set -euo pipefail
set -f  # a "*" in the table is a word, not a glob
cd "${1:-$(dirname "$0")/..}"

# FOLDER       <>        MAY INCLUDE (a folder ends in /; - for nothing;
#                        a line that begins with blanks goes on the row above)
# programs/* is every program folder without a row of its own.
table='
board          std       text/
console        std       -
text           std       -
programs/board-shell        std     board/ text/ platform/runtime.h platform/bench_program.h platform/board_offset.h
programs/*                  std     board/ text/ platform/runtime.h
sim            std       board/ text/
platform       system    board/ console/ text/
platform/bench_setup        std     board/ sim/ text/
platform/baremetal/memory   system  platform/x86/
platform/baremetal/cpu      system  platform/baremetal/memory/
platform/baremetal/devices  system  board/ console/ platform/ platform/baremetal/cpu/ platform/baremetal/boot/multiboot_info.h
platform/baremetal/end      system  console/ platform/ platform/baremetal/devices/
platform/baremetal/faults   system  console/ text/ platform/ platform/baremetal/cpu/ platform/baremetal/memory/
                                    platform/baremetal/end/
platform/baremetal/calls    system  console/ platform/ platform/baremetal/boot/multiboot_info.h platform/baremetal/cpu/
                                    platform/baremetal/memory/ platform/baremetal/devices/ platform/baremetal/end/
platform/baremetal/runtime  system  board/ sim/ platform/ platform/bench_setup/ platform/baremetal/devices/
                                    platform/baremetal/end/ platform/linux/host_clock/
platform/baremetal/boot     system  console/ text/ platform/ platform/baremetal/cpu/ platform/baremetal/memory/
                                    platform/baremetal/devices/ platform/baremetal/end/ platform/baremetal/calls/
platform/linux/run_end      system  platform/
platform/linux/host_clock   system  platform/saturating.h platform/virtual_epoch.h
platform/linux/output_files system  platform/ platform/linux/run_end/ text/
platform/linux/live_view    system  console/ text/ platform/linux/host_clock/
platform/linux/board_choice system  board/ sim/ text/ platform/ platform/linux/run_end/ platform/linux/output_files/
                                    platform/bench_setup/ platform/linux/live_view/ platform/linux/host_clock/
platform/linux/panel        system  board/ sim/ text/ platform/bench_setup/ platform/linux/board_choice/
                                    platform/linux/live_view/ platform/linux/host_clock/
platform/linux/runtime      system  board/ console/ sim/ text/ platform/ platform/linux/run_end/ platform/bench_setup/
                                    platform/linux/output_files/ platform/linux/board_choice/
                                    platform/linux/live_view/ platform/linux/host_clock/ platform/linux/panel/
tests          system    *
bench          system    *
fuzz           system    *
'
# The bare PC's rooms, lowest first: the program's memory; the processor's
# tables and paging; the PC's devices (the interrupt controllers and the
# timer apart from the interrupt table, which only routes them); the
# program's end, on the screen and COM1; the faults, which end it; the
# Linux calls; the run-time on the program's side; and the start-up, which
# sets every room up. What the loader hands over (multiboot_info.h) is a
# format every room may read.
# The Linux host's rooms, as above: the live view knows nothing of the host
# bus, the board or the simulation; how a run ends knows only the shared
# platform; the board choice draws on the live view, never the reverse;
# only the run-time (main) sees every room.
rows=$(awk '/^[[:space:]]/ { row = row " " $0; next } { if (row != "") print row; row = $0 } END { print row }' \
    <<<"$table" | tr -s ' ' | while read -r folder rest; do
    [ -n "$folder" ] || continue
    if [[ $folder == */\* ]]; then
        for each in $(find "${folder%/\*}" -mindepth 1 -maxdepth 1 -type d | sed 's#^\./##' | sort); do
            grep -qE "^${each}[[:space:]]" <<<"$table" || echo "$each $rest"
        done
    else
        echo "$folder $rest"
    fi
done)
folders=$(awk 'NF { print $1 }' <<<"$rows")

failures=0
complain() {  # complain LINE...
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The row a path is in, into $row: the longest folder of the table that
# holds it. No subshell: it runs for every include.
row_of() {  # row_of PATH
    local folder
    row=
    for folder in $folders; do
        if [[ $1 == "$folder/"* && ${#folder} -gt ${#row} ]]; then row=$folder; fi
    done
}

allowed() {  # allowed FOLDER HEADER ALLOWANCES...: true if one allowance covers HEADER
    local folder=$1 header=$2 allowance
    shift 2
    for allowance in "$@"; do
        case $allowance in
        '*') return 0 ;;
        # A folder covers its headers, not those of a room apart within it.
        */)
            if [[ $header == "$allowance"* ]]; then
                row_of "$allowance"
                local covering=$row
                row_of "$header"
                [ "$row" = "$covering" ] && return 0
            fi
            ;;
        *) [ "$header" = "$allowance" ] && return 0 ;;
        esac
    done
    return 1
}

# Every C++ file of the tree, once, outside the build folders and the
# hidden ones; each in its row (none: no row holds it).
declare -A row_count=() row_of_file=() top_folders=()
while IFS= read -r file; do
    file=${file#./}
    [[ $file == */* ]] || continue
    # Its top folder, or its program's folder.
    if [[ $file =~ ^(programs/[^/]+)/ ]]; then top=${BASH_REMATCH[1]}; else top=${file%%/*}; fi
    top_folders[$top]=1
    row_of "$file"
    [ -n "$row" ] || continue
    row_of_file[$file]=$row
    row_count[$row]=$((${row_count[$row]:-0} + 1))
done < <(find . -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.S' \) \
    -not -path './build*' -not -path './.*' | sort)

# Each row's brackets and allowances, by folder.
declare -A row_brackets=() row_allowed=()
files=0
while read -r folder brackets allowances; do
    [ -n "$folder" ] || continue
    [ "$allowances" = - ] && allowances=
    row_brackets[$folder]=$brackets
    row_allowed[$folder]="$folder/ $allowances"
    count=${row_count[$folder]:-0}
    [ "$count" -gt 0 ] || complain "$folder/ holds no C++ files: the table names a folder that is not there"
    files=$((files + count))
done <<<"$rows"

# Every include of every file in a row, read in one pass; each quoted one
# is an edge between two parts (a .cpp and its .h are one part) for the
# circles' check below.
edges=
while IFS= read -r line; do
    file=${line%%:*} rest=${line#*:} number=${rest%%:*} text=${rest#*:}
    folder=${row_of_file[$file]}
    brackets=${row_brackets[$folder]}
    # shellcheck disable=SC2206  # the allowances are words
    allowed_here=(${row_allowed[$folder]})
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        [ "${file%.*}" = "${BASH_REMATCH[1]%.*}" ] || edges+="${file%.*} ${BASH_REMATCH[1]%.*}"$'\n'
        allowed "$folder" "${BASH_REMATCH[1]}" "${allowed_here[@]}" ||
            complain "$file:$number includes \"${BASH_REMATCH[1]}\"; $folder/ may include only: ${allowed_here[*]}"
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        header=${BASH_REMATCH[1]}
        [ "$brackets" = system ] || [[ $header =~ ^[a-z_]+$ ]] ||
            complain "$file:$number includes <$header>, not the C++ standard library's"
    else
        complain "$file:$number: an include this test cannot read: $text"
    fi
done < <(printf '%s\n' "${!row_of_file[@]}" | sort | xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include' || true)

# No circles, inside a folder as between folders: parts that include each
# other, however far round, are one part in two files. tsort names each
# circle it finds, one part a line.
while IFS= read -r circle; do
    complain "the includes go round in a circle: $circle"
done < <(printf '%s' "$edges" | { tsort 2>&1 >/dev/null || true; } | awk '
    /input contains a loop/ { if (circle != "") print circle " -> " first; circle = ""; next }
    { sub(/^tsort: /, ""); if (circle == "") { circle = $0; first = $0 } else circle = circle " -> " $0 }
    END { if (circle != "") print circle " -> " first }')

# Every top folder, and every program's folder, with C++ files has its row.
declare -A row_named=()
for folder in $folders; do row_named[$folder]=1; done
for folder in $(printf '%s\n' "${!top_folders[@]}" | sort); do
    [ -n "${row_named[$folder]:-}" ] || complain "$folder/ holds C++ files but has no row in the table"
done

# The build files read too: the product's (all but those of programs/,
# tests/, bench/ and fuzz/) name no program, no program's files, no test
# and nothing tests or benchmarks declare; a program says what it wants of
# the platform in its add_bench_program. sources.cmake, the sources listed
# once for every build, is read whole; of the top CMakeLists.txt, which puts
# the parts together (the tests, the benchmarks, the programs' folders),
# what its own libraries are made of. Comments are left out. One pass over
# them all.
declared=$(grep -rhoE '(add_bench_program|bare_metal_image)\([A-Za-z0-9_-]+' tests bench programs --include=CMakeLists.txt |
    sed 's/.*(//' | sort -u)
[ -n "$declared" ] || complain "no add_bench_program found in programs/, tests/ or bench/: the build files' check reads nothing"
mapfile -t build_list < <(find board console text sim platform cmake -type f \( -name CMakeLists.txt -o -name '*.cmake' \
    -o -name '*.cfg' -o -name '*.cfg.in' \) | sort; echo sources.cmake; echo CMakeLists.txt)
build_files=${#build_list[@]}
if [ "$build_files" -gt 0 ]; then
    while IFS= read -r line; do
        complain "$line"
    done < <(awk -v declared="$declared" '
        BEGIN {
            count = split(declared, names, "\n")
            # A program, its code library (echo_test_code) or its entry object.
            for (i = 1; i <= count; ++i) {
                code = names[i]
                gsub(/-/, "_", code)
                pattern[i] = "(^|[^A-Za-z0-9_-])(" names[i] "|" code "_code|" names[i] "_entry)([^A-Za-z0-9_-]|$)"
            }
        }
        FNR == 1 { depth = 0 }
        {
            line = $0
            sub(/#.*/, "", line)
            if (FILENAME == "CMakeLists.txt") {
                if (depth == 0 && line !~ /^[[:space:]]*(add_library|target_[a-z_]+)[[:space:]]*[(]/)
                    next
                depth += gsub(/[(]/, "(", line) - gsub(/[)]/, ")", line)
            }
            for (i = 1; i <= count; ++i)
                if (line ~ pattern[i])
                    print FILENAME ":" FNR " names the program " names[i] "; it belongs in that program" "\047" "s add_bench_program"
            if (line ~ /[Tt][Ee][Ss][Tt]|(^|[^a-z_])(tests|bench|programs|fuzz)\//)
                print FILENAME ":" FNR " names a test or a program" "\047" "s folder: " line
        }' "${build_list[@]}")
fi
[ "$build_files" -gt 0 ] || complain "no build file found under the product's folders"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "$files files include only what their folder's row allows; $build_files build files name no program and no test"
