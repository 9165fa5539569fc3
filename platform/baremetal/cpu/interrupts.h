#pragma once

#include <cstdint>

// The interrupt table: every processor exception ends the program with a
// line naming it (processor_faults.h), the double fault on a stack of its
// own; int 0x80 answers system calls; the interrupt controllers' vectors
// not routed return at once; any other vector raised is a general
// protection fault. Set up once the paging is on, and read-only then.
void setUpInterruptTable();

// A device's interrupt on vector calling handler with every register
// saved; the handler acknowledges it. One device at a time: the last one
// routed is the one called. Call with interrupts off.
void routeDeviceInterrupt(std::int32_t vector, void (*handler)());
