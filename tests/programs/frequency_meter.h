#pragma once

// A bench program for the tests of the wired simulated board, and the
// README's worked example: counter 0 divides its clock by COUNT as a square
// wave (mode 3), and port A line 0, wired to its OUT, is read for GATE_MS
// milliseconds; the rising edges seen give the frequency.
int runFrequencyMeter(int argc, char** argv, char** envp);
