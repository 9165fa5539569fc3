#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "bench/bench_ratios.h"
#include "platform/linux/board_choice/host_bus.h"
#include "programs/echo-test/echo_test.h"
#include "sim/sim_board.h"
#include "sim/vcd_writer.h"

// The echo pass as echo-test runs it on the simulated board (through the
// Linux host's port operations, output discarded), with the waveform
// recorded to a file and without. Bytes per pass are what the file grows by.
namespace {

class DiscardStream : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return ch; }
};

SimBoard board;

void runPasses(benchmark::State& state, bool recording)
{
    board = SimBoard{};
    board.ppi().setInputLines(0, 0x41);
    board.driveInputs(SimBoard::Inputs::portA, std::make_shared<FixedInput>(0x41));
    hostBus().useSimulated(&board);
    DiscardStream discard;
    std::streambuf* saved = std::cout.rdbuf(&discard);
    std::FILE* file = recording ? std::tmpfile() : nullptr;
    VcdWriter writer(file);
    if (recording) {
        board.setObserver(&writer);
    }
    const std::uint64_t bytesBefore = writer.bytesWritten();
    for (auto _ : state) {
        echoPass();
    }
    if (recording) {
        state.counters["bytes_per_pass"] =
            static_cast<double>(writer.bytesWritten() - bytesBefore) / static_cast<double>(state.iterations());
        board.observeUntilNow();
        board.setObserver(nullptr);
        if (!writer.finish(board.nowNs())) {
            state.SkipWithError("writing the VCD failed");
        }
        std::fclose(file);
    }
    std::cout.rdbuf(saved);
}

void EchoPassVcdOff(benchmark::State& state)
{
    runPasses(state, false);
}
BENCHMARK(EchoPassVcdOff);

void EchoPassVcdOn(benchmark::State& state)
{
    runPasses(state, true);
}
BENCHMARK(EchoPassVcdOn);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithRatios(argc, argv, {{"EchoPassVcdOn", "EchoPassVcdOff", 3}});
}
