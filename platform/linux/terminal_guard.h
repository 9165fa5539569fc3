#pragma once

#include <termios.h>

// Leaves the terminal as the program found it however the run ends: after
// the last pass, on a stop signal, when the program crashes or aborts, and
// for as long as it is suspended with Ctrl-Z. Everything here is safe to
// run inside a signal handler.

// Switches the terminal behind fd to its alternate screen with the cursor
// hidden and line wrap off; restoring switches back.
void takeTerminalScreen(int fd);

// Puts the terminal behind fd into `mode`; restoring puts `saved` back.
void takeTerminalMode(int fd, const termios& saved, const termios& mode);

// Idempotent. Written out within a bounded time even if the terminal is
// slow to take it.
void restoreTerminal();

// True once after the terminal's picture has to be drawn anew: after a
// resize, or after the program was suspended and continued.
bool takeRepaintRequest();
