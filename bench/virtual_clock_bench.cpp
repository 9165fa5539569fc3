#include <benchmark/benchmark.h>
#include <time.h>

#include "bench/bench_ratios.h"
#include "platform/linux/board_choice/host_bus.h"
#include "platform/linux/runtime/program_clock.h"
#include "platform/runtime.h"
#include "sim/sim_board.h"

// The C library's clock and sleep on the simulated board, wrapped to its
// virtual time, against the run-time's own wait: reading the clock is
// what std::chrono::steady_clock::now() does in a bench program, and must
// cost no more than a waitMicroseconds call.
namespace {

class OnTheBoard {
public:
    OnTheBoard()
    {
        hostBus().useSimulated(&board_);
        startProgramClock(&board_);
    }
    ~OnTheBoard()
    {
        startProgramClock(nullptr);
        hostBus().useDirect();
    }

private:
    SimBoard board_;
};

void WaitMicroseconds(benchmark::State& state)
{
    const OnTheBoard board;
    for (auto _ : state) {
        waitMicroseconds(1);
    }
}
BENCHMARK(WaitMicroseconds);

void ElapsedMicroseconds(benchmark::State& state)
{
    const OnTheBoard board;
    for (auto _ : state) {
        benchmark::DoNotOptimize(elapsedMicroseconds());
    }
}
BENCHMARK(ElapsedMicroseconds);

void WrappedClockGettime(benchmark::State& state)
{
    const OnTheBoard board;
    timespec now{};
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        benchmark::DoNotOptimize(now);
    }
}
BENCHMARK(WrappedClockGettime);

void WrappedNanosleep(benchmark::State& state)
{
    const OnTheBoard board;
    const timespec pause{0, 1000};
    for (auto _ : state) {
        nanosleep(&pause, nullptr);
    }
}
BENCHMARK(WrappedNanosleep);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithRatios(argc, argv,
                                   {{"WrappedClockGettime", "WaitMicroseconds", 1.0, "(no dearer than a wait)"},
                                    {"WrappedNanosleep", "WaitMicroseconds", 0}});
}
