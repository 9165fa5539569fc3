#!/usr/bin/env bash
# Runs echo-test in a real terminal, a tmux pane, as a person at the bench
# would: reads the screen with capture-pane, types with send-keys, and checks
# that the shell gets its terminal back. Every wait is bounded.
prog=${ECHO_TEST:?path to echo-test}
# shellcheck source=tests/tmux_test_lib.sh
source "$(dirname "$0")/tmux_test_lib.sh"

# --- The live bench: keyboard on port A ---------------------------------
# The pane's shell takes keys as plain unechoed bytes while it waits, so
# the two typed before the start reach the program as they are: 'A' is on
# the lines for the first passes, then carriage return keeps the cursor on
# one row and the picture still.
cat >"$work/bench.sh" <<SCRIPT
printf 'shell before the run\n'
stty -icanon -echo -icrnl
stty -g >"$work/mode-before"
: >"$work/ready"
# The run starts once both keys wait in the terminal's input queue.
python3 -c 'import fcntl, struct, termios, time
while struct.unpack("i", fcntl.ioctl(0, termios.FIONREAD, bytes(4)))[0] < 2:
    time.sleep(0.05)'
"$prog"
echo "exit status \$?"
stty -g >"$work/mode-after"
: >"$work/done"
exec sleep 120
SCRIPT
# Each pane's shell lives on after the run: tmux may drop the last output of
# a pane whose process has gone.
tmux_ new-session -d -s bench -x 80 -y 27 "bash --norc --noprofile $work/bench.sh"
wait_for "pane shell ready" bench exists "$work/ready"
tmux_ send-keys -t bench A C-m

wait_for "START: at the top left" bench row_is bench 0 "START:"
check "first echoes on the second row" "$(full_row A)" "$(row bench 1)"
check "status line below the cells" \
    "port A in 0x0D 00001101   port B out 0x0D 00001101   Ctrl-C to stop" "$(row bench 25)"
check "alternate screen while running" 1 "$(pane_flag bench alternate_on)"
check "cursor hidden while running" 0 "$(pane_flag bench cursor_flag)"

tmux_ send-keys -t bench z
wait_for "a typed key shows in the status line" bench row_is bench 25 \
    "port A in 0x7A 01111010   port B out 0x7A 01111010   Ctrl-C to stop"
# Row 24 is where the cursor runs, full only now and then.
wait_for "a typed key fills the screen" bench row_is bench 23 "$(full_row z)"
check "START: scrolled away" "$(full_row z)" "$(row bench 0)"

# Ctrl-A is 0x01: the PC shows it as a smiling face.
tmux_ send-keys -t bench C-a
wait_for "code page 437 glyphs" bench row_is bench 12 "$(full_row ☺)"

tmux_ send-keys -t bench C-c
wait_for "program ends on Ctrl-C" bench exists "$work/done"
wait_for "exit status of Ctrl-C" bench shows bench "exit status 130"
check "the shell's screen is back" 1 "$(tmux_ capture-pane -p -t bench | grep -c '^shell before the run$')"
check "alternate screen left" 0 "$(pane_flag bench alternate_on)"
check "cursor shown again" 1 "$(pane_flag bench cursor_flag)"
check "terminal mode put back" "$(cat "$work/mode-before")" "$(cat "$work/mode-after" 2>/dev/null)"

# --- Too small a terminal, then a resize ----------------------------------
tmux_ new-session -d -s small -x 60 -y 20 "$prog --port-a 0x42; echo exit status \$?; exec sleep 120"
wait_for "one line on a small terminal" small row_is small 0 "an 80x25 terminal is needed; this one is 60x20"
check "nothing else on a small terminal" "" "$(row small 1)"
check "still running on a small terminal" 0 "$(pane_flag small pane_dead)"
tmux_ resize-window -t small -x 80 -y 26
wait_for "a resize repaints" small row_is small 0 "$(full_row B)"
wait_for "status line after the resize" small row_is small 25 \
    "port A in 0x42 01000010   port B out 0x42 01000010   Ctrl-C to stop"
tmux_ send-keys -t small C-c
# tmux keeps rows of the alternate screen in the shell's screen when the
# window grew meanwhile, so the line is looked for anywhere.
wait_for "small pane ends on Ctrl-C" small shows small "exit status 130"
check "small pane: alternate screen left" 0 "$(pane_flag small alternate_on)"

# --- Killed by SIGABRT, as a failed assertion would ------------------------
cat >"$work/abort.sh" <<SCRIPT
ulimit -c 0
stty -g >"$work/abort-mode-before"
"$prog" --port-a 0x43
echo "exit status \$?"
stty -g >"$work/abort-mode-after"
exec sleep 120
SCRIPT
tmux_ new-session -d -s abort -x 80 -y 26 "bash --norc --noprofile $work/abort.sh"
wait_for "running before the abort" abort row_is abort 0 "$(full_row C)"
kill -ABRT "$(pgrep -P "$(pane_flag abort pane_pid)" -x echo-test)"
wait_for "abort ends the program" abort shows abort "exit status 134"
check "abort: alternate screen left" 0 "$(pane_flag abort alternate_on)"
check "abort: cursor shown again" 1 "$(pane_flag abort cursor_flag)"
check "abort: terminal mode put back" "$(cat "$work/abort-mode-before")" "$(cat "$work/abort-mode-after" 2>/dev/null)"

# --- Terminal oddities ------------------------------------------------------
# One pane each: the program's line, its screen and its status after it ends
# (on a line of its own, should the output end without one).
odd() {  # odd SESSION COLUMNS ROWS COMMAND
    tmux_ new-session -d -s "$1" -x "$2" -y "$3" "$4; status=\$?; echo; echo exit status \$status; exec sleep 120"
}
# A dumb terminal, or none named: the console's text with one line first.
for term in "TERM=dumb" "-u TERM"; do
    odd dumb 80 26 "env $term $prog --port-a 0x41 --passes 2"
    wait_for "env $term: ends" dumb shows dumb "exit status 0"
    check "env $term: one line saying so" 1 "$(tmux_ capture-pane -p -t dumb | grep -c 'no live screen; console output as with --console raw$')"
    check "env $term: the console's text" "AA" "$(tmux_ capture-pane -p -t dumb | sed -n '3p' | cut -c1-2)"
    tmux_ kill-session -t dumb
done
# Outside UTF-8 the PC's glyphs that ASCII lacks are a '?'; a run ended by
# its passes leaves its last screen in the shell's.
odd ascii 80 26 "LC_ALL=C $prog --port-a 0x01 --passes 3"
wait_for "LC_ALL=C: ends" ascii shows ascii "exit status 0"
check "the last screen stays, in ASCII" "START:|???" "$(tmux_ capture-pane -p -t ascii | sed -n '1,2p' | paste -sd'|')"
odd utf8 80 26 "$prog --port-a 0x01 --passes 3"
wait_for "UTF-8: ends" utf8 shows utf8 "exit status 0"
check "the last screen stays, in UTF-8" "START:|☺☺☺" "$(tmux_ capture-pane -p -t utf8 | sed -n '1,2p' | paste -sd'|')"
# Narrower than the sentence: the sizes first.
odd tiny 40 10 "$prog --port-a 0x42"
wait_for "a tiny pane says the sizes" tiny row_is tiny 0 "80x25 needed, 40x10 here"
tmux_ send-keys -t tiny C-c
wait_for "tiny pane ends on Ctrl-C" tiny shows tiny "exit status 130"
# Standard input no terminal: keys typed on the picture are not echoed.
odd noecho 80 26 "$prog --port-a 0x41 </dev/null"
wait_for "stdin elsewhere: running" noecho row_is noecho 0 "$(full_row A)"
check "stdin elsewhere: the terminal echoes nothing" "-echo" \
    "$(stty -a -F "$(pane_flag noecho pane_tty)" | grep -o -- '-\?echo ' | head -1 | tr -d ' ')"
tmux_ send-keys -t noecho C-c
wait_for "stdin elsewhere: ends on Ctrl-C" noecho shows noecho "exit status 130"
check "stdin elsewhere: echo back after the run" "echo" \
    "$(stty -a -F "$(pane_flag noecho pane_tty)" | grep -o -- '-\?echo ' | head -1 | tr -d ' ')"

finish
