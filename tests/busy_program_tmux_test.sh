#!/usr/bin/env bash
# A program busy in its own code on the live screen, in a real terminal (a
# tmux pane): one Ctrl-C ends it with status 130 and the terminal put back,
# screen and modes. Every wait is bounded.
prog=${BUSY_LOOP:?path to busy-loop}
# shellcheck source=tests/tmux_test_lib.sh
source "$(dirname "$0")/tmux_test_lib.sh"

cat >"$work/busy.sh" <<SCRIPT
printf 'shell before the run\n'
stty -g >"$work/mode-before"
"$prog" --console screen -- spin
echo "exit status \$?"
stty -g >"$work/mode-after"
: >"$work/done"
exec sleep 120
SCRIPT
tmux_ new-session -d -s busy -x 80 -y 27 "bash --norc --noprofile $work/busy.sh"
wait_for "the program's line on the live screen" busy row_is busy 0 "busy"
check "alternate screen while running" 1 "$(pane_flag busy alternate_on)"
tmux_ send-keys -t busy C-c
wait_for "one Ctrl-C ends the busy program" busy exists "$work/done"
wait_for "exit status of Ctrl-C" busy shows busy "exit status 130"
check "alternate screen left" 0 "$(pane_flag busy alternate_on)"
check "cursor shown again" 1 "$(pane_flag busy cursor_flag)"
check "terminal mode put back" "$(cat "$work/mode-before")" "$(cat "$work/mode-after" 2>/dev/null)"
finish
