#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "programs/board-shell/shell_script.h"
#include "sim/loopback_cable.h"
#include "sim/sim_ports.h"

// Waiting on the simulated board is idle bus cycles: virtual time.
void waitMicroseconds(std::uint64_t us)
{
    simBoard().idle(us * 1000 / SimBoard::defaultBusCycleNs);
}

namespace {

std::string procedure(const std::string& name)
{
    // Appended, not added: GCC 12 warns of a false overrun in the sum.
    std::string path = BOARD_SHELL_PROCEDURES "/";
    path += name;
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << "cannot open procedure " << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string lastLine(const std::string& text)
{
    const std::size_t end = text.size() - (text.empty() || text.back() != '\n' ? 0 : 1);
    const std::size_t start = text.rfind('\n', end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// The shipped procedures on the simulated board: green with their cables,
// and without them stopped at their first failing line.
TEST(ShellProcedures, RunOnTheSimulatedBoard)
{
    struct Case {
        const char* name;
        const char* procedure;
        std::vector<LoopbackCable> cables;
        std::uint32_t counterClockHz;
        int result;
        const char* lastLine;
    } const cases[] = {
        {"ppi with both cables", "loopback-ppi", {LoopbackCable::bToA, LoopbackCable::cUpperToLower}, 1000000,
         scriptPassed, "loopback-ppi: 32 checks, all passed"},
        {"ppi without cables", "loopback-ppi", {}, 1000000, scriptFailed,
         "loopback-ppi:7: ppi read a gave 0xFF, expected 0x01"},
        {"ppi without the port C cable", "loopback-ppi", {LoopbackCable::bToA}, 1000000, scriptFailed,
         "loopback-ppi:54: ppi read c gave 0x1F, expected 0x11"},
        {"dio with its cable", "loopback-dio", {LoopbackCable::dioOutToIn}, 1000000, scriptPassed,
         "loopback-dio: 25 checks, all passed"},
        {"dio with the wrong cable", "loopback-dio", {LoopbackCable::bToA}, 1000000, scriptFailed,
         "loopback-dio:6: dio read gave 0xFF, expected 0x01"},
        {"dio without its cable", "loopback-dio", {}, 1000000, scriptFailed,
         "loopback-dio:6: dio read gave 0xFF, expected 0x01"},
        {"counter at 1 MHz", "counter", {}, 1000000, scriptPassed, "counter: 8 checks, all passed"},
        {"counter with CLK 20% fast", "counter", {}, 1200000, scriptFailed,
         "counter:9: ctr 0 latch gave 0x0204, expected 0x021C..0x0258"},
        {"counter with CLK 10% slow", "counter", {}, 900000, scriptFailed,
         "counter:9: ctr 0 latch gave 0x027D, expected 0x021C..0x0258"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        powerUpSimBoard();
        for (const LoopbackCable cable : c.cables) {
            plugCable(simBoard(), cable);
        }
        simBoard().setCounterClock(c.counterClockHz);
        const std::string script = procedure(c.procedure);
        std::ostringstream out;
        std::ostringstream err;
        ShellSession session(out, err);
        EXPECT_EQ(runScript(session, c.procedure, script.data(), script.size()), c.result) << out.str();
        EXPECT_EQ(lastLine(c.result == scriptPassed ? out.str() : err.str()), c.lastLine);
    }
}

}  // namespace
