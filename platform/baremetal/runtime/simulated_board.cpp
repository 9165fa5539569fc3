#include "platform/baremetal/runtime/simulated_board.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/ppi_ports.h"
#include "platform/baremetal/devices/pc_clock.h"
#include "platform/baremetal/devices/stop_key.h"
#include "platform/baremetal/runtime/program_stop.h"
#include "platform/bench_program.h"
#include "platform/bench_setup/board_wait.h"
#include "platform/bench_setup/host_options.h"
#include "platform/bench_setup/sim_board_arming.h"
#include "platform/linux/host_clock/host_clock.h"
#include "sim/sim_board.h"
#include "sim/unmodelled.h"

namespace {

bool chosen = false;

SimBoard board;
HostOptions options;
std::uint64_t passLimit = UINT64_MAX;
std::uint64_t passesBegun = 0;
std::uint64_t timeLimitNs = UINT64_MAX;

[[noreturn]] void endAtLimit(RunLimit limit)
{
    static std::string why;
    why = limitReached(options, limit);
    cutProgramRun(why.c_str());
}

void beforeAccess()
{
    if (board.nowNs() >= timeLimitNs) {
        endAtLimit(RunLimit::until);
    }
}

std::uint64_t boardNowNs()
{
    return board.nowNs();
}

// The board keeps its time lazily, so a long wait costs no more than a
// short one; Ctrl-C is looked for once. Inside a call the wait goes on past
// until=, as a sleep under the Linux host does: the limit is the run-time's
// to see, at the next port access or wait.
bool passOnBoard(std::uint64_t ns)
{
    if (stopKeyTyped()) {
        return false;
    }
    board.idle(boardWait(board.nowNs(), ns, board.busCycleNs(), UINT64_MAX).cycles);
    return true;
}

// The run-time's own wait: one that passes until= ends the run there.
void waitOnBoard(std::uint64_t ns)
{
    if (stopKeyTyped()) {
        stopKeySeen();
    }
    const BoardWait wait = boardWait(board.nowNs(), ns, board.busCycleNs(), timeLimitNs);
    board.idle(wait.cycles);
    if (wait.endsRun) {
        endAtLimit(RunLimit::until);
    }
}

const BoardTime boardTime{boardNowNs, passOnBoard, waitOnBoard};
const VirtualClock programClock{boardNowNs, waitOnBoard};

// What the simulated board does not model ends the run with status 1, said
// last, as under Linux.
[[noreturn]] void endRunOnUnmodelled(const char* what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s; the run ends here\n", benchProgram.name, what);
    std::exit(1);
}

}  // namespace

void writeSimulatedPort(std::uint16_t address, std::int32_t value)
{
    const bool passBegins = beginsPass(address, value);
    beforeAccess();
    if (passBegins) {
        if (passesBegun == passLimit) {
            endAtLimit(RunLimit::passes);
        }
        ++passesBegun;
    }
    board.write(address, static_cast<std::uint8_t>(value));
}

bool simulatedBoardChosen()
{
    return chosen;
}

std::uint8_t readSimulatedPort(std::uint16_t address)
{
    beforeAccess();
    return board.read(address);
}

int takeBoardWords(int argc, char** argv)
{
    BootWords taken = takeBootWords(argc, argv, benchProgram.countsPasses);
    std::string refusal = taken.error;
    if (refusal.empty() && taken.options.board == BoardChoice::simulated) {
        refusal = armSimBoard(taken.options, board);
    }
    if (!refusal.empty()) {
        std::fprintf(stderr, "%s: %s; the program does not start\n", benchProgram.name, refusal.c_str());
        return -1;
    }
    if (taken.options.board == BoardChoice::simulated) {
        options = taken.options;
        passLimit = options.passes.value_or(UINT64_MAX);
        timeLimitNs = options.untilNs.value_or(UINT64_MAX);
        useBoardTime(&boardTime);
        useVirtualClock(&programClock);
        setUnmodelledStop(endRunOnUnmodelled);
        chosen = true;
    }
    return taken.argc;
}
