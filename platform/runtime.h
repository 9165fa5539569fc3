#pragma once

#include <cstddef>
#include <cstdint>

// What the run-time offers a bench program beside the port operations and
// std::cout: keys, elapsed time and lines (a whole file is text/whole_file.h's,
// the same on every host). Each host links its own bodies.

// Keys: the bytes typed, oldest first. On the bare PC the PC keyboard and
// COM1, under Linux standard input.
bool keyWaiting();
int readKey();  // waits for one; 0-255, or -1 at the end of input
int pollKey();  // -1 when none is waiting

// Where the board sits on the bus: the base its jumpers chose (--base under
// Linux, base= on the bare PC), 0x300 unless moved. Programs still name the
// registers as at 0x300 (board/ports.h); this is for saying where they are.
std::uint16_t boardBaseAddress();

// Elapsed time, monotonic, since the program started. On the simulated
// board this is the board's virtual time, which advances only by the bus
// cycles spent, so a program waits with waitMicroseconds instead of
// watching the clock.
std::uint64_t elapsedMicroseconds();
void waitMicroseconds(std::uint64_t microseconds);

// Lines: the next line of input, without its line end, into line (NUL
// ended, cut to size - 1 bytes). Where someone types, prompt is shown first
// and the line can be edited, the previous one brought back with the up
// arrow: on the bare PC over the keys above, under Linux on a terminal
// with the terminal's line editor and history. From a pipe or a file the
// lines come as they are, with no prompt. Returns the line's whole length,
// more than size - 1 when it was cut, or -1 at the end of input (Ctrl-D
// on an empty line where someone types).
int readLine(const char* prompt, char* line, int size);

// Whether readLine's lines are typed by someone (a prompt is shown), rather
// than read from a pipe or a file.
bool linesAreTyped();

// The words that may complete a line being typed, for the line editor's
// Tab: `complete` offers each through `offer`. Where no editor completes,
// nothing happens.
using LineCompletion = void (*)(const char* line, std::size_t length, void (*offer)(const char* word, void* context),
                                void* context);
void setLineCompletion(LineCompletion complete);

// A run the host cuts short before the program ends by itself (a time or
// size limit, a stop signal, an output lost): once the program has
// stopped, `cut` is told why, so that the program can say what did not
// run. Its result is the run's exit status where the host's own would be
// 0 (a limit it was asked for, reached).
using RunCut = int (*)(const char* why);
void setRunCut(RunCut cut);

// One command typed at the prompt, run so that a Ctrl-C while it runs, or
// what the simulated board cannot go on with, stops that command and not
// the session. Null when it ran to its end; else one line saying why it
// stopped. On the bare PC, where Ctrl-C is seen in waits only, it stops a
// command in a wait or a sleep.
const char* runTypedCommand(void (*command)(void* context), void* context);
