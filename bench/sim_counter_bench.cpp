#include <benchmark/benchmark.h>

#include <cstdint>

#include "board/ports.h"
#include "platform/linux/board_choice/host_bus.h"
#include "sim/sim_board.h"

// Simulated port accesses per second while the counter/timer runs: on the
// board itself, and through the Linux host's port operations, which is the
// road every access of echo-test takes. Items are port accesses.
namespace {

constexpr std::uint16_t counterControl = ports::counterControl;
constexpr std::uint16_t counter0 = ports::counterBase;
constexpr std::uint16_t counter1 = ports::counterBase + 1;

// Channel 0 a square wave, channel 1 a rate generator, channel 2 counting
// down in mode 0: all three moving at the default 1 MHz.
template <typename Write>
void startCounters(Write write)
{
    write(counterControl, 0x36);
    write(counter0, 0xE8);
    write(counter0, 0x03);
    write(counterControl, 0x74);
    write(counter1, 0x10);
    write(counter1, 0x27);
    write(counterControl, 0xB0);
    write(ports::counterBase + 2, 0xFF);
    write(ports::counterBase + 2, 0xFF);
    write(ports::ppiControl, 0x90);
}

// The echo's accesses: port A in, port B out. The counters are not touched
// and must cost nothing.
void BoardPpiAccesses(benchmark::State& state)
{
    SimBoard board;
    startCounters([&](std::uint16_t a, std::uint8_t v) { board.write(a, v); });
    for (auto _ : state) {
        board.write(ports::ppiPortB, board.read(ports::ppiPortA));
    }
    benchmark::DoNotOptimize(board.counterOut(0));
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BoardPpiAccesses);

// Latch and read channel 0: every access brings the counters up to date.
void BoardCounterReads(benchmark::State& state)
{
    SimBoard board;
    startCounters([&](std::uint16_t a, std::uint8_t v) { board.write(a, v); });
    for (auto _ : state) {
        board.write(counterControl, 0x00);
        benchmark::DoNotOptimize(board.read(counter0));
        benchmark::DoNotOptimize(board.read(counter0));
    }
    state.SetItemsProcessed(3 * state.iterations());
}
BENCHMARK(BoardCounterReads);

// A read-back of all three channels' status and count, then their nine bytes.
void BoardCounterReadBack(benchmark::State& state)
{
    SimBoard board;
    startCounters([&](std::uint16_t a, std::uint8_t v) { board.write(a, v); });
    for (auto _ : state) {
        board.write(counterControl, 0xCE);
        for (std::uint16_t channel = 0; channel < 3; ++channel) {
            for (int byte = 0; byte < 3; ++byte) {
                benchmark::DoNotOptimize(board.read(ports::counterBase + channel));
            }
        }
    }
    state.SetItemsProcessed(10 * state.iterations());
}
BENCHMARK(BoardCounterReadBack);

class HostBusBench : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override
    {
        board_ = SimBoard{};
        hostBus() = HostBus{};
        hostBus().useSimulated(&board_);
        startCounters([](std::uint16_t a, std::uint8_t v) { writePortByte(a, v); });
    }

private:
    SimBoard board_;
};

BENCHMARK_F(HostBusBench, PpiAccesses)(benchmark::State& state)
{
    for (auto _ : state) {
        writePortByte(ports::ppiPortB, readPortByte(ports::ppiPortA));
    }
    state.SetItemsProcessed(2 * state.iterations());
}

BENCHMARK_F(HostBusBench, CounterReads)(benchmark::State& state)
{
    for (auto _ : state) {
        writePortByte(counterControl, 0x00);
        benchmark::DoNotOptimize(readPortByte(counter0));
        benchmark::DoNotOptimize(readPortByte(counter0));
    }
    state.SetItemsProcessed(3 * state.iterations());
}

// Echo accesses with a latched count read every pass: the mixed load.
BENCHMARK_F(HostBusBench, EchoWithCounterRead)(benchmark::State& state)
{
    for (auto _ : state) {
        writePortByte(ports::ppiPortB, readPortByte(ports::ppiPortA));
        writePortByte(counterControl, 0x40);
        benchmark::DoNotOptimize(readPortByte(counter1));
        benchmark::DoNotOptimize(readPortByte(counter1));
    }
    state.SetItemsProcessed(5 * state.iterations());
}

}  // namespace

BENCHMARK_MAIN();
