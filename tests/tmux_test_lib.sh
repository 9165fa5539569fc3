# shellcheck shell=bash
# Sourced by the tests that run a program in a real terminal, a tmux pane,
# as a person at the bench would: a tmux server of their own, the screen
# read with capture-pane, checks that say what differed. Every wait is
# bounded.
set -u
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed (scripts/test-packages.txt)"; exit 1; }
export LC_ALL=C.UTF-8
work=$(mktemp -d)
# A server of its own, its socket in the scratch directory.
tmux_() { tmux -u -S "$work/tmux" -f /dev/null "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=tests/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

row() { tmux_ capture-pane -p -t "$1" | sed -n "$(($2 + 1))p"; }
pane_flag() { tmux_ display-message -p -t "$1" "#{$2}"; }

# wait_for NAME SESSION COMMAND...: until COMMAND succeeds; a generous
# minute at most, for a machine that is busy.
wait_for() {
    local name=$1 session=$2 started=$SECONDS
    shift 2
    checks=$((checks + 1))
    until "$@"; do
        if [ $((SECONDS - started)) -ge 60 ]; then
            fail "$name" "waited $((SECONDS - started)) s for: $*; the pane shows:"
            tmux_ capture-pane -p -t "$session" | sed 's/^/  | /'
            return 1
        fi
        sleep 0.1
    done
}
row_is() { [ "$(row "$1" "$2")" = "$3" ]; }
full_row() { printf "%0.s$1" $(seq 80); }  # full_row CHAR: a row of 80 of it
exists() { [ -e "$1" ]; }
shows() { tmux_ capture-pane -p -t "$1" | grep -qx "$2"; }

finish() {
    echo "$((checks - failures)) passed, $failures failed"
    [ $failures -eq 0 ]
}
