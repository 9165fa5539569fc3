#include "platform/linux/runtime/program_clock.h"

#include <cstdint>

#include "platform/bench_setup/board_wait.h"
#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/host_clock/host_clock.h"
#include "platform/linux/live_view/live_terminal.h"
#include "platform/linux/runtime/linux_console_host.h"
#include "platform/runtime.h"
#include "platform/saturating.h"
#include "sim/sim_board.h"

const HostTime systemTime{monotonicNs, sleepNs};

namespace {

constexpr std::uint64_t nanosecondsPerMicrosecond = 1000;
constexpr std::uint64_t nanosecondsPerSecond = 1000000000;
// The live screen keeps drawing while a program sleeps.
constexpr std::uint64_t sleepSliceNs = nanosecondsPerSecond / liveFramesPerSecond;

SimBoard* board = nullptr;
HostTime host = systemTime;
std::uint64_t startNs = 0;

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
        hostBus().serviceNow();
        const std::uint64_t spent = monotonicNs() - begun;
        if (spent < cheapNs && slice <= UINT64_MAX / 2) {
            slice *= 2;
        } else if (spent > dearNs && slice > 1) {
            slice /= 2;
        }
    }
}

// A wait that passes --until ends the run there, at that time.
void waitOnBoard(std::uint64_t ns)
{
    const BoardWait wait = boardWait(board->nowNs(), ns, board->busCycleNs(), hostBus().timeLimitNs());
    idleInSlices(wait.cycles);
    if (wait.endsRun) {
        throw RunEnded{0};
    }
}

void waitOnHost(std::uint64_t ns)
{
    const std::uint64_t until = saturatingSum(host.nowNs(), ns);
    for (std::uint64_t now = host.nowNs(); now < until; now = host.nowNs()) {
        host.sleepNs(until - now < sleepSliceNs ? until - now : sleepSliceNs);
        endRunOnStopSignal();
        hostBus().serviceNow();
    }
}

std::uint64_t virtualNs()
{
    return board->nowNs() - startNs;
}

void waitNs(std::uint64_t ns)
{
    endRunOnStopSignal();
    hostBus().markUsed();
    flushConsoleLine();
    if (board != nullptr) {
        waitOnBoard(ns);
    } else {
        waitOnHost(ns);
    }
}

const VirtualClock boardClock{virtualNs, waitNs};

}  // namespace

void startProgramClock(SimBoard* simulated, const HostTime& hostTime)
{
    board = simulated;
    host = hostTime;
    startNs = board != nullptr ? board->nowNs() : host.nowNs();
    useVirtualClock(board != nullptr ? &boardClock : nullptr);
}

std::uint64_t elapsedMicroseconds()
{
    return (board != nullptr ? virtualNs() : host.nowNs() - startNs) / nanosecondsPerMicrosecond;
}

void waitMicroseconds(std::uint64_t microseconds)
{
    waitNs(saturatingProduct(microseconds, nanosecondsPerMicrosecond));
}
