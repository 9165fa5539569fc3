#pragma once

#include <signal.h>
#include <termios.h>

// Leaves the terminal as the program found it however the run ends: after
// the last pass, on a stop signal, on any signal that would end the process,
// and for as long as it is suspended with Ctrl-Z or sits in the background.
// Everything here is safe to run inside a signal handler.
//
// The terminal is held only while the program's process group is the
// terminal's foreground group (or the terminal is none that job control
// hands over): a program started in the background, or sent there with
// bg, touches neither its modes nor its screen until it is brought to the
// foreground.

// Switches the terminal behind fd to its alternate screen with the cursor
// hidden and line wrap off; restoring switches back.
void takeTerminalScreen(int fd);

// Puts the terminal behind fd into `mode`; restoring puts `saved` back.
void takeTerminalMode(int fd, const termios& saved, const termios& mode);

// Takes what was asked for above once the program is in the foreground, and
// says whether it is held now. Called before each frame and each read of
// keys; a terminal taken anew asks for a repaint.
bool holdTerminal();

// Ctrl-Z held off for as long as it lives. Between learning that the
// terminal is ours and using it, a suspend would have the use happen in the
// background: a read of keys stopping the program again (SIGTTIN) after
// `kill %1` continued it, modes set under the shell.
class SuspendHeldOff {
public:
    SuspendHeldOff();
    ~SuspendHeldOff();
    SuspendHeldOff(const SuspendHeldOff&) = delete;
    SuspendHeldOff& operator=(const SuspendHeldOff&) = delete;

private:
    sigset_t before_;
};

// Puts the terminal back for good. Idempotent. The modes are put back at
// once; the screen's sequence is written within a bounded time even if the
// terminal is slow to take it.
void restoreTerminal();

// True once after the terminal's picture has to be drawn anew: after a
// resize, or after the program was suspended and continued.
bool takeRepaintRequest();
