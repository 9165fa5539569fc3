#pragma once

#include <cstdint>

// The Linux host's answers to the console: a text screen held in the
// process, and a host channel that is the process's standard output.
void setConsoleHostAnswers(bool reportScreen, bool answerHostChannel);

// The 2000 cells the console draws into when it chose the screen.
std::uint16_t* hostScreenCells();

// Standard output goes out a byte at a time, each as the program writes
// it (echo-test's byte out is a pass done), or, for a program that talks
// in lines, a line at a time; then what is left of a line goes out before
// the program waits (for a key, a line or time) and at the run's end, and
// endConsoleLine ends it with a line feed, for a run cut short. A write
// that fails throws RunEnded.
void setWholeLines(bool whole);
void flushConsoleLine();
void endConsoleLine();
