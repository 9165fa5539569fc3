#!/usr/bin/env bash
# Dependencies point one way. Each folder's C++ files may include their own
# folder's headers and those the table below allows, nothing else; angle
# brackets are the C++ standard library's (<cstdint>, never <unistd.h>)
# unless the table says "system". A folder with a row of its own inside
# another's is a room apart: its files keep to its row, and a folder in a
# row (its own included) covers none of it unless the row names it too.
# A top folder holding C++ files that is not in the table fails too, so a
# new folder gets its row. Every include that breaks this is named.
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
platform/baremetal          system  board/ console/ sim/ text/ platform/ platform/bench_setup/
platform/linux/run_end      system  platform/
platform/linux/host_clock   system  platform/saturating.h platform/virtual_epoch.h
platform/linux/output_files system  platform/ platform/linux/run_end/ text/
platform/linux/live_view    system  console/ text/ platform/linux/host_clock/
platform/linux/board_choice system  board/ sim/ text/ platform/ platform/linux/run_end/ platform/linux/output_files/
                                    platform/bench_setup/ platform/linux/live_view/ platform/linux/host_clock/
platform/linux/runtime      system  board/ console/ sim/ text/ platform/ platform/linux/run_end/ platform/bench_setup/
                                    platform/linux/output_files/ platform/linux/board_choice/
                                    platform/linux/live_view/ platform/linux/host_clock/
tests          system    *
bench          system    *
fuzz           system    *
'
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
        [[ $1 == "$folder/"* && ${#folder} -gt ${#row} ]] && row=$folder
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

# A folder's files, less those of a room apart within it.
code_files() {  # code_files FOLDER
    local file
    find "$1" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.S' \) | while IFS= read -r file; do
        row_of "$file"
        if [ "$row" = "$1" ]; then
            echo "$file"
        fi
    done
}

files=0
while read -r folder brackets allowances; do
    [ -n "$folder" ] || continue
    [ "$allowances" = - ] && allowances=
    # shellcheck disable=SC2206  # the allowances are words
    allowed_here=("$folder/" $allowances)
    count=$(code_files "$folder" | wc -l)
    [ "$count" -gt 0 ] || complain "$folder/ holds no C++ files: the table names a folder that is not there"
    files=$((files + count))
    while IFS= read -r line; do
        file=${line%%:*} rest=${line#*:} number=${rest%%:*} text=${rest#*:}
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            allowed "$folder" "${BASH_REMATCH[1]}" "${allowed_here[@]}" ||
                complain "$file:$number includes \"${BASH_REMATCH[1]}\"; $folder/ may include only: ${allowed_here[*]}"
        elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            header=${BASH_REMATCH[1]}
            [ "$brackets" = system ] || [[ $header =~ ^[a-z_]+$ ]] ||
                complain "$file:$number includes <$header>, not the C++ standard library's"
        else
            complain "$file:$number: an include this test cannot read: $text"
        fi
    done < <(code_files "$folder" | xargs -r grep -HnE '^[[:space:]]*#[[:space:]]*include' || true)
done <<<"$rows"

# Every top folder, and every program's folder, with C++ files has its row.
for folder in $(find . -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.S' \) \
    -not -path './build*' -not -path './.*' | cut -d/ -f2- | sed -E 's#^(programs/[^/]+)/.*#\1#; t; s#/.*##' | sort -u); do
    grep -qE "^${folder}[[:space:]]" <<<"$rows" || complain "$folder/ holds C++ files but has no row in the table"
done

# The build files read too: the product's (all but the top's, which puts
# the parts together, and those of programs/, tests/, bench/ and fuzz/)
# name no program, no program's files, no test and nothing tests or
# benchmarks declare; a program says what it wants of the platform in its
# add_bench_program. Comments are left out.
declared=$(grep -rhoE '(add_bench_program|bare_metal_image)\([A-Za-z0-9_-]+' tests bench programs --include=CMakeLists.txt |
    sed 's/.*(//' | sort -u)
[ -n "$declared" ] || complain "no add_bench_program found in programs/, tests/ or bench/: the build files' check reads nothing"
build_files=0
while IFS= read -r file; do
    build_files=$((build_files + 1))
    while IFS= read -r name; do
        [ -n "$name" ] || continue
        # A program, its code library (echo_test_code) or its entry object.
        pattern="(^|[^A-Za-z0-9_-])(${name}|${name//-/_}_code|${name}_entry)([^A-Za-z0-9_-]|$)"
        while IFS=: read -r number _; do
            complain "$file:$number names the program $name; it belongs in that program's add_bench_program"
        done < <(sed 's/#.*//' "$file" | grep -nE -- "$pattern" || true)
    done <<<"$declared"
    while IFS=: read -r number text; do
        complain "$file:$number names a test or a program's folder: $text"
    done < <(sed 's/#.*//' "$file" | grep -nE '[Tt][Ee][Ss][Tt]|(^|[^a-z_])(tests|bench|programs|fuzz)/' || true)
done < <(find board console text sim platform cmake -type f \( -name CMakeLists.txt -o -name '*.cmake' \
    -o -name '*.cfg' -o -name '*.cfg.in' \) | sort)
[ "$build_files" -gt 0 ] || complain "no build file found under the product's folders"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "$files files include only what their folder's row allows; $build_files build files name no program and no test"
