#!/usr/bin/env bash
# Runs board-shell at a real terminal, a tmux pane: a command typed and its
# answer, an error and the shell going on, Ctrl-C dropping a line half
# typed, the up arrow bringing back the last command (libedit's history),
# Tab completing a command word, a failed
# check counted by status, a character past ASCII, and Ctrl-D ending with
# the summary, exit 1 for that failure, and the terminal as it was; what
# the simulated board cannot do refused alone; Ctrl-C stopping a long wait
# and the session going on; and on
# the live screen, a line too long refused whole.
shell=${BOARD_SHELL:?path to board-shell}
# shellcheck source=tests/tmux_test_lib.sh
source "$(dirname "$0")/tmux_test_lib.sh"

cat >"$work/pane.sh" <<SCRIPT
stty -g >"$work/mode-before"
"$shell"
echo "exit status \$?"
stty -g >"$work/mode-after"
: >"$work/done"
exec sleep 120
SCRIPT
# The pane's shell lives on after the run: tmux may drop the last output of
# a pane whose process has gone.
tmux_ new-session -d -s shell -x 80 -y 24 "bash --norc --noprofile $work/pane.sh"

wait_for "the prompt" shell row_is shell 0 "board>"
check "the terminal's own screen, not the live one" 0 "$(pane_flag shell alternate_on)"
tmux_ send-keys -t shell "dio write 0x5A" Enter
wait_for "a command without an answer: the next prompt" shell row_is shell 1 "board>"
tmux_ send-keys -t shell "dio outputs" Enter
wait_for "the answer" shell row_is shell 2 "0x5A 01011010"
tmux_ send-keys -t shell "bogus 1" Enter
wait_for "an error is one line" shell row_is shell 4 "unknown command 'bogus' (help lists them)"
wait_for "and the shell goes on" shell row_is shell 5 "board>"

# Up twice: past the bad line to the command before it.
tmux_ send-keys -t shell Up
wait_for "the up arrow brings back the last line" shell row_is shell 5 "board> bogus 1"
tmux_ send-keys -t shell Up
wait_for "and the one before" shell row_is shell 5 "board> dio outputs"
tmux_ send-keys -t shell Enter
wait_for "the line brought back runs" shell row_is shell 6 "0x5A 01011010"

# Tab: one word fits and is written out; two fit and are listed.
tmux_ send-keys -t shell "dio ou" Tab
wait_for "Tab completes the word" shell shows shell "board> dio outputs *"
tmux_ send-keys -t shell Enter
wait_for "the completed line runs" shell row_is shell 8 "0x5A 01011010"
tmux_ send-keys -t shell "ctr 0 mo" Tab
wait_for "Tab writes out as much as the words that fit share" shell shows shell "board> ctr 0 mode"
tmux_ send-keys -t shell Tab
wait_for "and a second Tab lists them" shell shows shell "mode  mode0"
tmux_ send-keys -t shell C-u

# A typed failure is a line and the session goes on; the count is kept.
tmux_ send-keys -t shell "dio read == 0x00" Enter
wait_for "a failed check is one line" shell shows shell "dio read gave 0xFF, expected 0x00"
tmux_ send-keys -t shell "status" Enter
wait_for "status counts it" shell shows shell "1 check, 1 failed"

# Ctrl-C drops the line being typed, and the session goes on at a new
# prompt; the count stays.
tmux_ send-keys -t shell "dio read == 0x"
wait_for "a line half typed" shell shows shell "board> dio read == 0x"
tmux_ send-keys -t shell C-c
wait_for "Ctrl-C drops it" shell shows shell "board> dio read == 0x^C"
tmux_ send-keys -t shell "print cancelled" Enter
wait_for "the next line runs alone, the session going on" shell shows shell "cancelled"

# What the simulated board cannot do, typed, is refused alone: the session
# goes on, its count kept (the summary below).
tmux_ send-keys -t shell "out 0x30B 0x34" Enter
tmux_ send-keys -t shell "out 0x308 1" Enter
tmux_ send-keys -t shell "out 0x308 0" Enter
wait_for "an unmodelled command typed says so" shell shows shell \
    "simulated 8254: count 1 in mode 2 is outside the chip's range of 2 to 65536; not"
wait_for "that it was not done (the line wraps)" shell shows shell " done"
tmux_ send-keys -t shell "print still here" Enter
wait_for "and the session goes on" shell shows shell "still here"

# Past ASCII, under the C.UTF-8 the library sets: taken whole.
tmux_ send-keys -t shell "print café" Enter
wait_for "a character past ASCII typed and shown" shell shows shell "board> print café"
wait_for "and printed whole" shell shows shell "café"

tmux_ send-keys -t shell C-d
wait_for "Ctrl-D ends the shell" shell exists "$work/done"
wait_for "with the session's summary" shell shows shell "session: 1 check, 1 failed"
wait_for "with exit status 1 for the failed check" shell shows shell "exit status 1"
check "terminal mode put back" "$(cat "$work/mode-before")" "$(cat "$work/mode-after" 2>/dev/null)"

# --- Ctrl-C in a long wait stops the wait alone: the prompt comes back
# and the count stays. The waveform of a fast square wave makes the
# simulated board's wait last seconds; --vcd-max bounds it. ---------------
cat >"$work/wait.sh" <<SCRIPT
stty -g >"$work/wait-cooked"
"$shell" --vcd "$work/wave.vcd" --vcd-max 400M --counter-clock 100000
echo "exit status \$?"
: >"$work/wait-done"
exec sleep 120
SCRIPT
tmux_ new-session -d -s wait -x 80 -y 24 "bash --norc --noprofile $work/wait.sh"
wait_for "the prompt" wait row_is wait 0 "board>"
tmux_ send-keys -t wait "ctr 0 mode 3" Enter "ctr 0 load 2" Enter "dio read == 0x00" Enter
wait_for "a failed check" wait shows wait "dio read gave 0xFF, expected 0x00"
tmux_ send-keys -t wait "wait 100000s" Enter
# Its line read and the terminal's own mode back: the wait has begun.
pane_tty=$(pane_flag wait pane_tty)
cooked() { [ "$(stty -F "$pane_tty" -g)" = "$(cat "$work/wait-cooked")" ]; }
wait_for "the wait begun" wait cooked
tmux_ send-keys -t wait C-c
wait_for "Ctrl-C stops the wait" wait shows wait "stopped by Ctrl-C"
tmux_ send-keys -t wait "status" Enter
wait_for "the session goes on, its count kept" wait shows wait "1 check, 1 failed"
tmux_ send-keys -t wait C-d
wait_for "Ctrl-D ends it" wait exists "$work/wait-done"
wait_for "with the summary" wait shows wait "session: 1 check, 1 failed"
wait_for "and exit status 1 for the failed check" wait shows wait "exit status 1"
rm -f "$work/wave.vcd"

# --- On the live 80x25 screen the line is typed on the keys as on the bare
# PC: one too long is refused whole, none of it run ----------------------
cat >"$work/screen.sh" <<SCRIPT
"$shell" --console screen --trace "$work/screen-trace"
echo "exit status \$?"
: >"$work/screen-done"
exec sleep 120
SCRIPT
tmux_ new-session -d -s screen -x 80 -y 27 "bash --norc --noprofile $work/screen.sh"
wait_for "the prompt on the live screen" screen row_is screen 0 "board>"
tmux_ send-keys -t screen -l "$(repeat ' ' 242)dio write 0x12"
tmux_ send-keys -t screen Enter
wait_for "a line too long refused" screen shows screen "line too long: at most 255 characters"
tmux_ send-keys -t screen -l "quit"
tmux_ send-keys -t screen Enter
wait_for "quit ends it" screen exists "$work/screen-done"
check "none of the line ran" "" "$(cat "$work/screen-trace")"

finish
