#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <streambuf>

#include "bench/bench_ratios.h"
#include "platform/linux/board_choice/host_bus.h"
#include "programs/echo-test/echo_test.h"
#include "sim/board_lines.h"
#include "sim/sim_board.h"

// The echo pass as echo-test runs it on the simulated board (through the
// Linux host's port operations, output discarded), on a board with nothing
// wired, and on one where counter 0 divides its 1 MHz clock by N in mode 2
// and clocks counter 1 through a wire (out0:clk1). Every pass is three
// accesses, so the ratio per pass is the ratio per access.
namespace {

class DiscardStream : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return ch; }
};

SimBoard board;

void programDivider(int channel, std::uint16_t count)
{
    board.write(0x30B, static_cast<std::uint8_t>((channel << 6) | 0x30 | (2 << 1)));
    board.write(static_cast<std::uint16_t>(0x308 + channel), count & 0xFF);
    board.write(static_cast<std::uint16_t>(0x308 + channel), count >> 8);
}

void runPasses(benchmark::State& state, std::uint16_t divider, bool portADriven = true)
{
    board = SimBoard{};
    if (portADriven) {
        board.driveInputs(SimBoard::Inputs::portA, std::make_shared<FixedInput>(0x41));
    } else {
        board.ppi().setInputLines(0, 0x41);
    }
    if (divider != 0) {
        board.wireCounterClock(1, boardLines::counterOutShift);
        programDivider(1, 1000);
        programDivider(0, divider);
    }
    hostBus().useSimulated(&board);
    DiscardStream discard;
    std::streambuf* saved = std::cout.rdbuf(&discard);
    for (auto _ : state) {
        echoPass();
    }
    std::cout.rdbuf(saved);
    benchmark::DoNotOptimize(board.counterOut(1));
}

// As echo-test --port-a 0x41 runs it: port A driven, nothing wired.
void EchoPassUnwired(benchmark::State& state)
{
    runPasses(state, 0);
}
BENCHMARK(EchoPassUnwired);

// Nothing driven at all, as under the keyboard: no source to consult.
void EchoPassUndriven(benchmark::State& state)
{
    runPasses(state, 0, false);
}
BENCHMARK(EchoPassUndriven);

// A falling edge of OUT0 every 1000 us: a kHz signal cascaded.
void EchoPassCascadedBy1000(benchmark::State& state)
{
    runPasses(state, 1000);
}
BENCHMARK(EchoPassCascadedBy1000);

// An edge every 2 us: nearly one event for every access.
void EchoPassCascadedBy2(benchmark::State& state)
{
    runPasses(state, 2);
}
BENCHMARK(EchoPassCascadedBy2);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithRatios(argc, argv,
                                   {{"EchoPassCascadedBy1000", "EchoPassUnwired", 2},
                                    {"EchoPassCascadedBy2", "EchoPassUnwired", 0},
                                    {"EchoPassCascadedBy1000", "EchoPassUndriven", 0}});
}
