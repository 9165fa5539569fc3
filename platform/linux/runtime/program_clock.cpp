#include "platform/linux/runtime/program_clock.h"

#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/live_view/live_terminal.h"
#include "platform/linux/runtime/linux_console_host.h"
#include "platform/runtime.h"
#include "sim/sim_board.h"

namespace {

constexpr std::uint64_t nanosecondsPerMicrosecond = 1000;
constexpr std::uint64_t nanosecondsPerSecond = 1000000000;
// The live screen keeps drawing while a program sleeps.
constexpr std::uint64_t sleepSliceNs = nanosecondsPerSecond / liveFramesPerSecond;

SimBoard* board = nullptr;
std::uint64_t startCycles = 0;
std::uint64_t startNs = 0;

std::uint64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * nanosecondsPerSecond + static_cast<std::uint64_t>(now.tv_nsec);
}

// Virtual time passes in slices, each brought into the waveform at once,
// so that a stop signal or a failed write ends a wait of years between two
// slices, with the waveform whole up to there. A slice doubles while it
// costs little and halves when it costs much: a quiet board passes years in
// a few dozen, a fast square wave stays a few milliseconds of work each.
// Where the slices fall changes nothing the waveform records.
void idleInSlices(std::uint64_t cycles)
{
    constexpr std::uint64_t cheapNs = 1000000;
    constexpr std::uint64_t dearNs = 8 * cheapNs;
    std::uint64_t slice = 1024;
    while (cycles > 0) {
        const std::uint64_t step = slice < cycles ? slice : cycles;
        const std::uint64_t begun = monotonicNs();
        board->idle(step);
        board->observeUntilNow();
        cycles -= step;
        endRunOnStopSignal();
        serviceLiveTerminal();
        const std::uint64_t spent = monotonicNs() - begun;
        if (spent < cheapNs && slice <= UINT64_MAX / 2) {
            slice *= 2;
        } else if (spent > dearNs && slice > 1) {
            slice /= 2;
        }
    }
}

}  // namespace

void startProgramClock(SimBoard* simulated)
{
    board = simulated;
    startCycles = board != nullptr ? board->busCycles() : 0;
    startNs = monotonicNs();
}

std::uint64_t elapsedMicroseconds()
{
    if (board != nullptr) {
        return (board->busCycles() - startCycles) * board->busCycleNs() / nanosecondsPerMicrosecond;
    }
    return (monotonicNs() - startNs) / nanosecondsPerMicrosecond;
}

void waitMicroseconds(std::uint64_t microseconds)
{
    endRunOnStopSignal();
    hostBus().markUsed();
    flushConsoleLine();
    if (board != nullptr) {
        // Whole bus cycles, rounded up: never shorter than asked.
        const std::uint64_t cycleNs = board->busCycleNs();
        const std::uint64_t cycles = (microseconds * nanosecondsPerMicrosecond + cycleNs - 1) / cycleNs;
        // A wait that passes --until ends the run there, at that time.
        const std::uint64_t limit = hostBus().timeLimitNs();
        const std::uint64_t now = board->nowNs();
        if (limit != UINT64_MAX && (now >= limit || cycles >= (limit - now + cycleNs - 1) / cycleNs)) {
            idleInSlices(now >= limit ? 0 : (limit - now + cycleNs - 1) / cycleNs);
            throw RunEnded{0};
        }
        idleInSlices(cycles);
        return;
    }
    const std::uint64_t until = monotonicNs() + microseconds * nanosecondsPerMicrosecond;
    for (std::uint64_t now = monotonicNs(); now < until; now = monotonicNs()) {
        const std::uint64_t slice = until - now < sleepSliceNs ? until - now : sleepSliceNs;
        const timespec pause{static_cast<time_t>(slice / nanosecondsPerSecond),
                             static_cast<long>(slice % nanosecondsPerSecond)};
        nanosleep(&pause, nullptr);
        endRunOnStopSignal();
        serviceLiveTerminal();
    }
}
