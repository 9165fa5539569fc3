#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/bench_ratios.h"
#include "console/console_host.h"
#include "console/text_console.h"

std::uint16_t* queryTextScreen()
{
    static std::uint16_t cells[screenCells];
    return cells;
}

std::int32_t callHostChannel(std::int32_t, std::int32_t, std::int32_t)
{
    return 0;
}

namespace {

// Printable bytes only, so every one lands in a cell; after the first
// screenful one scroll follows every 80 of them.
std::vector<char> printableBytes()
{
    std::vector<char> bytes(64 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(0x20 + i % 95);
    }
    return bytes;
}

void ScreenWriter(benchmark::State& state)
{
    const std::vector<char> bytes = printableBytes();
    selectConsoleOutput(ConsoleSink::screen);
    putConsoleChar('\f');
    for (auto _ : state) {
        std::uint32_t written = 0;
        writeConsole(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The least any screen writer could do with the same bytes: store each with
// its attribute in the next cell, wrapping to the top instead of scrolling.
void PlainCopyIntoCells(benchmark::State& state)
{
    const std::vector<char> bytes = printableBytes();
    std::uint16_t* cells = queryTextScreen();
    std::int32_t position = 0;
    for (auto _ : state) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::size_t run = std::min(bytes.size() - done, static_cast<std::size_t>(screenCells - position));
            for (std::size_t i = 0; i < run; ++i) {
                cells[position + i] = static_cast<std::uint16_t>(cellAttribute | static_cast<std::uint8_t>(bytes[done + i]));
            }
            done += run;
            position = static_cast<std::int32_t>((position + run) % screenCells);
        }
        benchmark::DoNotOptimize(cells);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK(ScreenWriter);
BENCHMARK(PlainCopyIntoCells);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithRatios(argc, argv, {{"ScreenWriter", "PlainCopyIntoCells", 0}});
}
