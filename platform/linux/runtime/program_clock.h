#pragma once

class SimBoard;

// The clock a program's elapsedMicroseconds and waitMicroseconds use: the
// simulated board's virtual time, so a run's timing is the same to the
// microsecond every time; or, for the real board (nullptr), the system's
// monotonic clock and a real sleep. Time counts from this call.
void startProgramClock(SimBoard* board);
