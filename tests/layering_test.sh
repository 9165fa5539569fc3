#!/usr/bin/env bash
# Dependencies point one way. Each folder's C++ files may include their own
# folder's headers and those the table below allows, nothing else; angle
# brackets are the C++ standard library's (<cstdint>, never <unistd.h>)
# unless the table says "system". A folder holding C++ files that is not in
# the table fails too, so a new folder gets its row. Every include that
# breaks this is named.
# usage: tests/layering_test.sh [REPOSITORY_ROOT]
set -euo pipefail
set -f  # a "*" in the table is a word, not a glob
cd "${1:-$(dirname "$0")/..}"

# FOLDER              <>        MAY INCLUDE (a folder ends in /; - for nothing)
# programs/* is every program folder without a row of its own.
table='
board                std       -
console              std       -
text                 std       -
programs/board-shell std       board/ text/ platform/runtime.h platform/bench_program.h platform/board_base.h
programs/*           std       board/ text/ platform/runtime.h
sim                  std       board/ text/
platform             system    board/ console/ sim/ text/
tests                system    *
bench                system    *
fuzz                 system    *
'
rows=$(while read -r folder rest; do
    [ -n "$folder" ] || continue
    if [[ $folder == */\* ]]; then
        for each in $(find "${folder%/\*}" -mindepth 1 -maxdepth 1 -type d | sed 's#^\./##' | sort); do
            grep -qE "^${each}[[:space:]]" <<<"$table" || echo "$each $rest"
        done
    else
        echo "$folder $rest"
    fi
done <<<"$table")

failures=0
complain() {  # complain LINE...
    echo "FAIL: $*"
    failures=$((failures + 1))
}

allowed() {  # allowed HEADER ALLOWANCES...: true if one allowance covers HEADER
    local header=$1 allowance
    shift
    for allowance in "$@"; do
        case $allowance in
        '*') return 0 ;;
        */) [[ $header == "$allowance"* ]] && return 0 ;;
        *) [ "$header" = "$allowance" ] && return 0 ;;
        esac
    done
    return 1
}

code_files() { find "$1" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.S' \); }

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
            allowed "${BASH_REMATCH[1]}" "${allowed_here[@]}" ||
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

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "$files files include only what their folder's row allows"
