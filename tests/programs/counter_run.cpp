#include "board/counter_channel.h"
#include "platform/runtime.h"

// A bench program for the panel's tests: counter 0 counts down in mode 0
// for ever from 60000, its count read each pass, so that a page sees GATE0
// low hold the count and GATE0 high let it run.
int runCounterRun(int, char**, char**)
{
    CounterChannel counter(0, 0);
    counter.load(60000);
    for (;;) {
        counter.readLatched();
    }
}
