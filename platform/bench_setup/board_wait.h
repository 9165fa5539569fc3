#pragma once

#include <cstdint>

// A wait of ns on the simulated board, on either host: whole bus cycles,
// rounded up, so never shorter than asked; a wait past what the board's
// clock can count lasts until its end, where SimBoard::idle stops the run.
// A wait that reaches the run's time limit (--until, until=) lasts only
// until it, and ends the run there.
struct BoardWait {
    std::uint64_t cycles;
    bool endsRun;
};

constexpr BoardWait boardWait(std::uint64_t nowNs, std::uint64_t ns, std::uint64_t cycleNs, std::uint64_t limitNs)
{
    const std::uint64_t room = UINT64_MAX - nowNs;
    const std::uint64_t cycles = ns >= room ? room / cycleNs : ns / cycleNs + (ns % cycleNs != 0 ? 1 : 0);
    if (limitNs == UINT64_MAX) {
        return {cycles, false};
    }
    const std::uint64_t toLimit = nowNs >= limitNs ? 0 : (limitNs - nowNs + cycleNs - 1) / cycleNs;
    return cycles >= toLimit ? BoardWait{toLimit, true} : BoardWait{cycles, false};
}

static_assert(boardWait(0, 1500, 1000, UINT64_MAX).cycles == 2);
static_assert(boardWait(5000, 10000, 1000, 8000).cycles == 3 && boardWait(5000, 10000, 1000, 8000).endsRun);
static_assert(boardWait(9000, 0, 1000, 8000).cycles == 0 && boardWait(9000, 0, 1000, 8000).endsRun);
static_assert(!boardWait(5000, 2000, 1000, 8000).endsRun);
