#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/options/host_options.h"

namespace {

ParsedOptions parse(std::vector<std::string> words, bool passesAccepted = true)
{
    std::vector<char*> argv{const_cast<char*>("echo-test")};
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    return parseHostOptions(static_cast<int>(argv.size()), argv.data(), passesAccepted);
}

TEST(HostOptions, DefaultsAreTheSimulatedBoardForEver)
{
    const ParsedOptions p = parse({});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.board, BoardChoice::simulated);
    EXPECT_FALSE(p.options.portA);
    EXPECT_FALSE(p.options.passes);
    EXPECT_EQ(p.options.console, ConsoleChoice::automatic);
}

// A byte, the ramp or a script file; the last --port-a given counts.
TEST(HostOptions, InputSourcesCablesAndWaveform)
{
    const ParsedOptions p = parse({"--port-a", "0x41", "--port-a", "stimulus.txt", "--dio-in", "./7",
                                   "--cable", "dio-out-to-in", "--cable", "c-upper-to-lower", "--vcd", "w.vcd"});
    ASSERT_EQ(p.error, "");
    EXPECT_FALSE(p.options.portA);
    EXPECT_EQ(p.options.portAScript, "stimulus.txt");
    EXPECT_EQ(p.options.dioInScript, "./7");
    EXPECT_EQ(p.options.cables, (std::vector<LoopbackCable>{LoopbackCable::dioOutToIn, LoopbackCable::cUpperToLower}));
    EXPECT_EQ(p.options.vcdPath, "w.vcd");

    const ParsedOptions ramp = parse({"--port-a", "x.txt", "--port-a", "ramp"});
    EXPECT_TRUE(ramp.options.portARamp);
    EXPECT_EQ(ramp.options.portAScript, "");
    const ParsedOptions byte = parse({"--port-a", "ramp", "--port-a", "0x41"});
    EXPECT_FALSE(byte.options.portARamp);
    EXPECT_EQ(byte.options.portA, 0x41);
}

TEST(HostOptions, GoodValues)
{
    const ParsedOptions p = parse({"--port-a", "0x41", "--passes", "3", "--trace", "t.txt", "--console", "raw",
                                   "--screen-dump", "s.bin"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.portA, 0x41);
    EXPECT_EQ(p.options.passes, 3u);
    EXPECT_EQ(p.options.tracePath, "t.txt");
    EXPECT_EQ(p.options.console, ConsoleChoice::raw);
    // "host", the name it had first, is raw too.
    EXPECT_EQ(parse({"--console", "host"}).options.console, ConsoleChoice::raw);
    EXPECT_EQ(parse({"--console", "screen"}).options.console, ConsoleChoice::screen);
    EXPECT_EQ(parse({"--console", "none"}).options.console, ConsoleChoice::none);
    EXPECT_EQ(parse({"--console", "screen", "--console", "auto"}).options.console, ConsoleChoice::automatic);
    EXPECT_EQ(p.options.screenDumpPath, "s.bin");
    EXPECT_EQ(parse({"--port-a", "255"}).options.portA, 255);
    EXPECT_EQ(parse({"--port-a", "0"}).options.portA, 0);
    EXPECT_EQ(parse({"--board", "direct"}).options.board, BoardChoice::direct);
    EXPECT_EQ(parse({"--dio-in", "0x5A"}).options.dioIn, 0x5A);
    EXPECT_EQ(parse({"--dio-in", "0"}).options.dioIn, 0);
    EXPECT_EQ(parse({"--counter-clock", "1193182"}).options.counterClockHz, 1193182u);
    EXPECT_EQ(parse({"--counter-clock", "1"}).options.counterClockHz, 1u);
    EXPECT_EQ(parse({"--counter-clock", "10000000"}).options.counterClockHz, 10000000u);
    EXPECT_EQ(parse({}).options.base, 0x300);
    EXPECT_EQ(parse({"--base", "0x280", "--board", "direct"}).options.base, 0x280);
    EXPECT_EQ(parse({"--base", "0x100", "--base", "0x3EC"}).options.base, 0x3EC);
    EXPECT_FALSE(parse({}).options.dioIn);
    EXPECT_FALSE(parse({}).options.counterClockHz);
}

TEST(HostOptions, BadValuesNameTheOptionAndTheValue)
{
    struct Case {
        std::vector<std::string> words;
        std::string error;
    } const cases[] = {
        {{"--port-a", "256"}, "--port-a: '256' is not a byte"},
        {{"--port-a", "-1"}, "--port-a: '-1' is not a byte"},
        {{"--port-a", "0x"}, "--port-a: '0x' is not a byte"},
        {{"--port-a", "-2"}, "--port-a: '-2' is not a byte"},
        {{"--cable", "a-to-b"}, "--cable: 'a-to-b' is not b-to-a, c-upper-to-lower or dio-out-to-in"},
        {{"--vcd", ""}, "--vcd: empty file name"},
        {{"--port-a", "12abc"}, "--port-a: '12abc' is not a byte"},
        {{"--passes", "many"}, "--passes: 'many' is not a number"},
        {{"--passes", "-3"}, "--passes: '-3' is not a number"},
        {{"--passes", "99999999999999999999999"}, "--passes: '99999999999999999999999' is not a number"},
        {{"--board", "real"}, "--board: 'real' is not sim or direct"},
        {{"--console", "vga"}, "--console: 'vga' is not auto"},
        {{"--trace"}, "--trace: missing value"},
        {{"--trace", ""}, "--trace: empty file name"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x", "extra"}, "unknown option '-x'"},
        {{"--board", "direct", "--port-a", "1"}, "--port-a: only the simulated board"},
        {{"--dio-in", "0x100"}, "--dio-in: '0x100' is not a byte"},
        {{"--dio-in", "-1"}, "--dio-in: '-1' is not a byte"},
        {{"--dio-in"}, "--dio-in: missing value"},
        {{"--counter-clock", "0"}, "--counter-clock: '0' is not a clock rate of 1 to 10000000 Hz"},
        {{"--counter-clock", "10000001"}, "--counter-clock: '10000001' is not a clock rate"},
        {{"--counter-clock", "1MHz"}, "--counter-clock: '1MHz' is not a clock rate"},
        {{"--counter-clock", "-5"}, "--counter-clock: '-5' is not a clock rate"},
        {{"--dio-in", "1", "--board", "direct"}, "--dio-in: only the simulated board"},
        {{"--board", "direct", "--counter-clock", "2000000"}, "--counter-clock: only the simulated board"},
        {{"--board", "direct", "--port-a", "ramp"}, "--port-a ramp: only the simulated board"},
        {{"--vcd", "w.vcd", "--board", "direct"}, "--vcd: only the simulated board"},
        {{"--board", "direct", "--wire", "out0:pa0"}, "--wire: only the simulated board"},
        {{"--board", "direct", "--until", "1ms"}, "--until: only the simulated board"},
        // White space before a number is no number, whichever it is, and an
        // error line stays one line whatever the value holds.
        {{"--port-a", " 5"}, "--port-a: ' 5' is not a byte"},
        {{"--port-a", "\t5"}, "--port-a: '\\t5' is not a byte"},
        {{"--dio-in", "\n0x41"}, "--dio-in: '\\n0x41' is not a byte"},
        {{"--passes", "\t5"}, "--passes: '\\t5' is not a number"},
        {{"--passes", " 5"}, "--passes: ' 5' is not a number"},
        {{"--counter-clock", "+5"}, "--counter-clock: '+5' is not a clock rate"},
        {{"--board", "sim\r\x1b[2J"}, "--board: 'sim\\r\\x1B[2J' is not sim or direct"},
        {{"--bogus\nline"}, "unknown option '--bogus\\nline'"},
        {{"--base", "0x282"}, "--base: '0x282' is not a board base: a multiple of 4 from 0x100 to 0x3F4"},
        {{"--base", "0x3F8"}, "--base: '0x3F8' is not a board base"},
        {{"--base", "0xFC"}, "--base: '0xFC' is not a board base"},
        {{"--base", "280h"}, "--base: '280h' is not a board base"},
        {{"--base", "0x3F4"}, "--base: '0x3F4' is not a board base: its ports would overlap COM1 (0x3F8-0x3FF)"},
        {{"--base", "0x3D0"},
         "--base: '0x3D0' is not a board base: its ports would overlap the display adapter's (0x3B0-0x3DF)"},
        {{"--base"}, "--base: missing value"},
    };
    for (const Case& c : cases) {
        const ParsedOptions p = parse(c.words);
        EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << "got: " << p.error;
        EXPECT_EQ(p.error.find_first_of("\t\n\r\x1b"), std::string::npos) << "got: " << p.error;
    }
}

// The breadboard's options: wires by pin name, ports B and C, a GATE and a
// clock per channel, flaky pins, and the records' limits.
TEST(HostOptions, BreadboardOptions)
{
    const ParsedOptions p =
        parse({"--wire", "out0:clk1", "--wire", "pb0:gate0", "--port-b", "0x5A", "--port-c", "ramp", "--gate", "1",
               "g.txt", "--gate", "2", "0", "--clock", "2", "3579545", "--flaky", "pa3:1/10:7", "--flaky", "di0:1/2",
               "--until", "150us", "--vcd-max", "64K", "--trace-time", "prog-arg"});
    ASSERT_EQ(p.error, "");
    const HostOptions& o = p.options;
    ASSERT_EQ(o.wires.size(), 2u);
    EXPECT_EQ(o.wires[0].from, boardLines::counterOutShift);
    EXPECT_EQ(o.wires[0].to, boardLines::clockPinShift + 1);
    EXPECT_EQ(o.wires[1].from, boardLines::portBShift);
    EXPECT_EQ(o.wires[1].to, boardLines::counterGateShift);
    EXPECT_EQ(o.portB.byte, 0x5A);
    EXPECT_TRUE(o.portC.ramp);
    EXPECT_FALSE(o.gate[0].given());
    EXPECT_EQ(o.gate[1].script, "g.txt");
    EXPECT_EQ(o.gate[2].byte, 0);
    EXPECT_FALSE(o.channelClockHz[0]);
    EXPECT_EQ(o.channelClockHz[2], 3579545u);
    ASSERT_EQ(o.flaky.size(), 2u);
    EXPECT_EQ(o.flaky[0].pin, boardLines::portAShift + 3);
    EXPECT_EQ(o.flaky[0].oneIn, 10u);
    EXPECT_EQ(o.flaky[0].seed, 7u);
    EXPECT_EQ(o.flaky[1].pin, boardLines::digitalInShift);
    EXPECT_EQ(o.flaky[1].seed, 1u) << "the default seed";
    EXPECT_EQ(o.untilNs, 150000u);
    EXPECT_EQ(o.vcdMaxBytes, 65536u);
    EXPECT_TRUE(o.traceTime);
    EXPECT_EQ(p.programArguments, 27);
    EXPECT_EQ(parse({}).options.vcdMaxBytes, std::uint64_t{1} << 30);
    EXPECT_EQ(parse({"--vcd-max", "2G"}).options.vcdMaxBytes, std::uint64_t{2} << 30);
    EXPECT_EQ(parse({"--vcd-max", "5000"}).options.vcdMaxBytes, 5000u);

    struct Case {
        std::vector<std::string> words;
        std::string error;
    } const cases[] = {
        {{"--wire", "out0"}, "--wire: 'out0' is not FROM:TO"},
        {{"--wire", "out3:clk0"}, "--wire: 'out3:clk0' is not FROM:TO"},
        {{"--wire", "gate0:pa0"}, "--wire 'gate0:pa0': gate0 drives nothing"},
        {{"--wire", "pa0:do1"}, "--wire 'pa0:do1': do1 is driven by the board"},
        {{"--port-b", "256"}, "--port-b: '256' is not a byte"},
        {{"--gate", "1"}, "--gate: expected N VALUE|FILE"},
        {{"--gate", "3", "1"}, "--gate: '3' is not a counter channel"},
        {{"--gate", "01", "1"}, "--gate: '01' is not a counter channel"},
        {{"--gate", "0", "2"}, "--gate: '2' is not a GATE level"},
        {{"--clock", "0", "0"}, "--clock: '0' is not a clock rate"},
        {{"--clock", "1", "10000001"}, "--clock: '10000001' is not a clock rate"},
        {{"--flaky", "pa0:1/0"}, "--flaky: 'pa0:1/0' is not PIN:1/N"},
        {{"--flaky", "pa0:2/3"}, "--flaky: 'pa0:2/3' is not PIN:1/N"},
        {{"--flaky", "out0:1/3"}, "--flaky: 'out0:1/3' is not PIN:1/N"},
        {{"--flaky", "pa0:1/3:x"}, "--flaky: 'pa0:1/3:x' is not PIN:1/N"},
        {{"--until", "10"}, "--until: '10' is not a time"},
        {{"--vcd-max", "1K"}, "--vcd-max: '1K' is not a size of 4K or more"},
        {{"--vcd-max", "lots"}, "--vcd-max: 'lots' is not a size"},
    };
    for (const Case& c : cases) {
        const ParsedOptions bad = parse(c.words);
        EXPECT_EQ(bad.error.rfind(c.error, 0), 0u) << "got: " << bad.error;
    }
}

// The program's own arguments begin after "--" or at the first word that is
// no option; the host reads nothing from there on.
TEST(HostOptions, ProgramArgumentsFollowTheHostsOptions)
{
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int first;  // index into argv, argv[0] being the program
    } const cases[] = {
        {"none", {}, 1},
        {"a word alone", {"50"}, 1},
        {"after host options", {"--trace", "t", "50", "--board", "direct"}, 3},
        {"after --", {"--dio-in", "1", "--", "--board", "pci"}, 4},
        {"-- with nothing after", {"--"}, 2},
        {"a lone - is a word", {"-", "x"}, 1},
    };
    for (const Case& c : cases) {
        const ParsedOptions p = parse(c.words);
        EXPECT_EQ(p.error, "") << c.name;
        EXPECT_EQ(p.programArguments, c.first) << c.name;
        EXPECT_EQ(p.options.board, BoardChoice::simulated) << c.name;
    }
}

TEST(HostOptions, PassesOnlyForAProgramWhosePassesAreCounted)
{
    EXPECT_EQ(parse({"--passes", "3"}, true).options.passes, 3u);
    const ParsedOptions p = parse({"--passes", "3"}, false);
    EXPECT_EQ(p.error, "unknown option '--passes'");
    EXPECT_TRUE(p.unknownOption);
    EXPECT_EQ(hostUsage("dio-walk", false).find("--passes"), std::string::npos);
    EXPECT_EQ(hostUsage("echo-test", true).rfind("usage: echo-test ", 0), 0u);
}

// --help names the console's choices as they are meant, not "host".
TEST(HostOptions, UsageShowsTheConsoleRaw)
{
    const std::string usage = hostUsage("echo-test", true);
    EXPECT_NE(usage.find("--console auto|screen|raw|none"), std::string::npos);
    EXPECT_EQ(usage.find("host|"), std::string::npos);
}

}  // namespace
