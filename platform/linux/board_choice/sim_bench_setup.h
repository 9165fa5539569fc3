#pragma once

struct HostOptions;
class SimBoard;

// The simulated board armed from the command line before the first access
// (armSimBoard, shared with the bare PC), and the waveform (--vcd FILE,
// with FILE.gtkw beside it), opened but not emptied. Returns 0 when armed;
// otherwise one line went to stderr and the return is the exit status, 2.
int armSimBench(const HostOptions& options, SimBoard& board);

// At the run's first port access or wait: the waveform and its save file
// emptied and begun. Throws RunEnded when that fails, said.
void startSimBench();

// For a run refused or ended before that: the waveform's files as they
// were, gone again if the run made them.
void abandonSimBench();

// However the run ended: the waveform brought up to the board's present
// time, completed and closed. Returns exitCode, or 1 in place of 0 when a
// write failed (one line on stderr).
int finishSimBench(int exitCode);

// For a run ended at once from a stop signal's handler: the waveform's
// gathered bytes written with write(2) alone, the dump left as far as its
// last change. False, writing nothing, while the waveform is being written.
bool writeOutSimBenchAtOnce();
