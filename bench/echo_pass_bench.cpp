#include <benchmark/benchmark.h>

#include <iostream>
#include <streambuf>

#include "bench/hand_written_pass.h"
#include "programs/echo-test/echo_test.h"
#include "sim/sim_ports.h"

namespace {

// Output discarded, so the figures are the pass itself.
class DiscardStream : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return ch; }
};

class SimulatedBench : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override
    {
        powerUpSimBoard();
        simBoard().ppi().setInputLines(0, 0x41);
        saved_ = std::cout.rdbuf(&discard_);
    }
    void TearDown(const benchmark::State&) override { std::cout.rdbuf(saved_); }

private:
    DiscardStream discard_;
    std::streambuf* saved_ = nullptr;
};

BENCHMARK_F(SimulatedBench, EchoPass)(benchmark::State& state)
{
    for (auto _ : state) {
        echoPass();
    }
}

// The same accesses and the same insertion, without the classes.
BENCHMARK_F(SimulatedBench, HandWrittenPass)(benchmark::State& state)
{
    for (auto _ : state) {
        handWrittenPass();
    }
}

}  // namespace

BENCHMARK_MAIN();
