#pragma once

// One pass of the echo: program the parallel interface (port A in, B and C
// out), read port A, show the byte on standard output, copy it to port B.
// A pass begins with the mode word written to 0x307 and no other access
// writes there: the Linux host counts passes at that write (--passes) and
// refreshes its live display just before it, so keep it first and alone.
void echoPass();
