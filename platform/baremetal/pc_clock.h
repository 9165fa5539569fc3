#pragma once

// Marks the program's start for elapsedMicroseconds: one read of the
// time-stamp counter, no port access.
void startPcClock();
