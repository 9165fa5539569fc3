#!/usr/bin/env bash
# echo-test's live screen against signals and job control in a real
# terminal, a tmux pane: however the program ends or is stopped, moved to the
# background and back, the shell keeps a sound terminal. Every wait is
# bounded.
prog=${ECHO_TEST:?path to echo-test}
# shellcheck source=tests/tmux_test_lib.sh
source "$(dirname "$0")/tmux_test_lib.sh"

# The echo-test the pane's shell started; none when it has ended.
program_pid() { pgrep -P "$(pane_flag "$1" pane_pid)" -x echo-test; }
# Ended: gone, or exited and waiting to be collected. bash may never collect
# a job that exits the moment `kill %1` continues it (a plain C program
# that catches SIGTERM shows the same), so a zombie counts as ended.
ended() {
    local pid
    pid=$(program_pid "$1") || return 0
    [[ $(ps -o stat= -p "$pid") == Z* ]]
}
running() { [ -n "$(program_pid "$1")" ] && [[ $(ps -o stat= -p "$(program_pid "$1")") != T* ]]; }
# A program that took the screen back would do it within some thousands of
# passes: wait for its trace to grow by a megabyte before looking.
grown_by_a_megabyte() { [ "$(stat -c %s "$1")" -ge $(($2 + 1000000)) ]; }
ran_on() {  # ran_on NAME SESSION TRACE
    wait_for "$1" "$2" grown_by_a_megabyte "$3" "$(stat -c %s "$3")"
}
stopped_reported() { tmux_ capture-pane -p -t "$1" | grep -q '^\[1\]+ *Stopped'; }
echo_off() { stty -F "$1" -a | grep -qw -- -echo; }
screen_is() { [ "$(pane_flag "$1" alternate_on)$(pane_flag "$1" cursor_flag)" = "$2" ]; }
# Ctrl-Z, then wait until the shell says the job stopped, as a person
# would: before, it would not know the job as stopped and would not continue
# it to take a SIGTERM.
suspend() {
    tmux_ send-keys -t "$1" C-z
    wait_for "$1: Ctrl-Z gives the shell its screen" "$1" screen_is "$1" 01
    wait_for "$1: the shell reports the job stopped" "$1" stopped_reported "$1"
}
# An interactive shell with job control, as a person has.
interactive() {
    tmux_ new-session -d -s "$1" -x 80 -y 27 "env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i"
    wait_for "$1: the shell's prompt" "$1" row_is "$1" 0 '$'
}

# Signals whose default ends the process
# Each ends the program with its own status; the terminal is put back,
# stty included. SIGPIPE comes as a reader of the trace goes away.
cat >"$work/signal.sh" <<SCRIPT
ulimit -c 0
stty -g >"$work/\$1-before"
if [ "\$2" = PIPE ]; then
    "$prog" --port-a 0x41 --trace >(head -n 3 >/dev/null)
else
    "$prog" --port-a 0x41
fi
echo "exit status \$?"
stty -g >"$work/\$1-after"
exec sleep 120
SCRIPT
while read -r name signal status; do
    tmux_ new-session -d -s "$name" -x 80 -y 26 "bash --norc --noprofile $work/signal.sh $name $signal"
    if [ "$signal" != PIPE ]; then
        wait_for "$name: running" "$name" row_is "$name" 0 "$(full_row A)"
        kill "-$signal" "$(program_pid "$name")"
    fi
    wait_for "$name: ends with status $status" "$name" shows "$name" "exit status $status"
    check "$name: alternate screen left, cursor shown" 01 \
        "$(pane_flag "$name" alternate_on)$(pane_flag "$name" cursor_flag)"
    check "$name: terminal mode put back" "$(cat "$work/$name-before")" "$(cat "$work/$name-after" 2>/dev/null)"
done <<'CASES'
usr1 USR1 138
alrm ALRM 142
rtmin RTMIN 162
pipe PIPE 141
CASES

# Ctrl-Z, then kill %1
interactive stop
tmux_ send-keys -t stop "$prog --port-a 0x42" Enter
wait_for "stop: running" stop row_is stop 0 "$(full_row B)"
suspend stop
tmux_ send-keys -t stop "kill %1" Enter
wait_for "kill %1 ends the stopped program" stop ended stop
check "kill %1: the screen stays the shell's" 01 \
    "$(pane_flag stop alternate_on)$(pane_flag stop cursor_flag)"

# Ctrl-Z, bg, fg
interactive bgfg
tmux_ send-keys -t bgfg "$prog --port-a 0x43 --trace $work/bgfg.trace" Enter
wait_for "bgfg: running" bgfg row_is bgfg 0 "$(full_row C)"
suspend bgfg
tmux_ send-keys -t bgfg bg Enter
wait_for "bg: runs on in the background" bgfg running bgfg
ran_on "bg: passes go on" bgfg "$work/bgfg.trace"
check "bg: the shell keeps its screen" 01 "$(pane_flag bgfg alternate_on)$(pane_flag bgfg cursor_flag)"
tmux_ send-keys -t bgfg fg Enter
wait_for "fg: the live screen again" bgfg row_is bgfg 0 "$(full_row C)"
check "fg: cursor hidden again" 0 "$(pane_flag bgfg cursor_flag)"
tmux_ send-keys -t bgfg C-c
wait_for "bgfg: Ctrl-C ends it" bgfg ended bgfg
check "bgfg: the shell's screen at the end" 01 "$(pane_flag bgfg alternate_on)$(pane_flag bgfg cursor_flag)"

# SIGSTOP, which the program never sees, then fg
# The shell puts its own modes back while the job is stopped; fg must find
# the keys unechoed again and the picture whole.
interactive sigstop
tmux_ send-keys -t sigstop "$prog --port-a 0x46" Enter
wait_for "sigstop: running" sigstop row_is sigstop 0 "$(full_row F)"
kill -STOP "$(program_pid sigstop)"
wait_for "sigstop: the shell reports the job stopped" sigstop stopped_reported sigstop
tmux_ send-keys -t sigstop fg Enter
wait_for "sigstop, then fg: running again" sigstop running sigstop
wait_for "sigstop, then fg: keys unechoed again" sigstop echo_off "$(pane_flag sigstop pane_tty)"
wait_for "sigstop, then fg: the picture repainted" sigstop row_is sigstop 0 "$(full_row F)"
tmux_ send-keys -t sigstop C-c
wait_for "sigstop: Ctrl-C ends it" sigstop ended sigstop

# Started in the background
interactive back
tmux_ send-keys -t back "$prog --port-a 0x44 --trace $work/back.trace &" Enter
wait_for "&: runs in the background" back running back
wait_for "&: the trace begun" back exists "$work/back.trace"
ran_on "&: passes go on" back "$work/back.trace"
check "&: neither stopped nor on the screen" "running 01" \
    "$(running back && echo running) $(pane_flag back alternate_on)$(pane_flag back cursor_flag)"
tmux_ send-keys -t back fg Enter
wait_for "&, then fg: the live screen" back row_is back 0 "$(full_row D)"
suspend back
tmux_ send-keys -t back bg Enter
wait_for "back: runs on in the background" back running back
# SIGTERM then SIGCONT, as some shells and scripts send them.
pid=$(program_pid back)
kill -TERM "$pid"
kill -CONT "$pid"
wait_for "SIGTERM ends a background program" back ended back
check "back: the shell's screen at the end" 01 "$(pane_flag back alternate_on)$(pane_flag back cursor_flag)"

# A signal ignored by the parent stays ignored
interactive nohup
tmux_ send-keys -t nohup "(trap '' HUP; exec $prog --port-a 0x45); echo exit status \$?" Enter
wait_for "ignored HUP: running" nohup row_is nohup 0 "$(full_row E)"
kill -HUP "$(program_pid nohup)"
# Had the hang-up ended the run, its status would be 129, never 130; and
# were both pending at once, SIGHUP is the one taken first.
tmux_ send-keys -t nohup C-c
wait_for "a hang-up ignored at the start does not end it; Ctrl-C does" nohup shows nohup "exit status 130"

finish
