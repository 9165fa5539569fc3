#include "platform/linux/run_end/run_end.h"

#include <time.h>

volatile std::sig_atomic_t stopSignal = 0;

namespace {

// A stop signal's repeat: a timer on the process's CPU time that sends it
// again.
struct StopRepeat {
    int signal = 0;
    timer_t timer{};
};
constexpr int mostRepeats = 8;
StopRepeat repeats[mostRepeats];
int repeatCount = 0;
volatile std::sig_atomic_t programRuns = 0;
EndAtOnce endAtOnce = nullptr;

// Long enough for any wait or write of the host's to come round to its look
// at stopSignal many times over; short enough to feel at once.
constexpr long busyCpuNs = 200000000;

void setRepeat(int signal, long ns)
{
    for (int i = 0; i < repeatCount; ++i) {
        if (repeats[i].signal == signal || signal == 0) {
            itimerspec after{};
            after.it_value.tv_nsec = ns;
            timer_settime(repeats[i].timer, 0, &after, nullptr);
        }
    }
}

}  // namespace

bool repeatStopSignal(int signal)
{
    if (repeatCount == mostRepeats) {
        return false;
    }
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = signal;
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &repeats[repeatCount].timer) != 0) {
        return false;
    }
    repeats[repeatCount++].signal = signal;
    return true;
}

void setEndAtOnce(EndAtOnce end)
{
    endAtOnce = end;
}

bool setProgramRunning(bool running)
{
    const bool was = programRuns != 0;
    programRuns = running ? 1 : 0;
    if (!running) {
        setRepeat(0, 0);
    }
    return was;
}

void takeBackStopSignal()
{
    setRepeat(0, 0);
    stopSignal = 0;
}

void stopSignalCame(int signal, bool again)
{
    if (programRuns == 0) {
        return;
    }
    if (again && endAtOnce != nullptr) {
        endAtOnce(stopSignal);
    }
    setRepeat(signal, busyCpuNs);
}
