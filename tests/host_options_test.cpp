#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bench_setup/host_options.h"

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
    EXPECT_FALSE(p.options.portA.given());
    EXPECT_FALSE(p.options.passes);
    EXPECT_EQ(p.options.console, ConsoleChoice::automatic);
}

// A byte, the ramp or a script file; the last --port-a given counts.
TEST(HostOptions, InputSourcesCablesAndWaveform)
{
    const ParsedOptions p = parse({"--port-a", "0x41", "--port-a", "stimulus.txt", "--cable", "dio-out-to-in",
                                   "--cable", "c-upper-to-lower", "--vcd", "w.vcd"});
    ASSERT_EQ(p.error, "");
    EXPECT_FALSE(p.options.portA.byte);
    EXPECT_EQ(p.options.portA.script, "stimulus.txt");
    EXPECT_EQ(parse({"--dio-in", "./7"}).options.dioIn.script, "./7");
    // The digital register has no ramp: the word names a script there.
    const ParsedOptions dioRamp = parse({"--dio-in", "ramp"});
    EXPECT_FALSE(dioRamp.options.dioIn.ramp);
    EXPECT_EQ(dioRamp.options.dioIn.script, "ramp");
    EXPECT_EQ(p.options.cables, (std::vector<LoopbackCable>{LoopbackCable::dioOutToIn, LoopbackCable::cUpperToLower}));
    EXPECT_EQ(p.options.vcdPath, "w.vcd");

    const ParsedOptions ramp = parse({"--port-a", "x.txt", "--port-a", "ramp"});
    EXPECT_TRUE(ramp.options.portA.ramp);
    EXPECT_EQ(ramp.options.portA.script, "");
    const ParsedOptions byte = parse({"--port-a", "ramp", "--port-a", "0x41"});
    EXPECT_FALSE(byte.options.portA.ramp);
    EXPECT_EQ(byte.options.portA.byte, 0x41);
}

TEST(HostOptions, GoodValues)
{
    const ParsedOptions p = parse({"--port-a", "0x41", "--passes", "3", "--trace", "t.txt", "--console", "raw",
                                   "--screen-dump", "s.bin"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.portA.byte, 0x41);
    EXPECT_EQ(p.options.passes, 3u);
    EXPECT_EQ(p.options.tracePath, "t.txt");
    EXPECT_EQ(p.options.console, ConsoleChoice::raw);
    // "host", the name it had first, is raw too.
    EXPECT_EQ(parse({"--console", "host"}).options.console, ConsoleChoice::raw);
    EXPECT_EQ(parse({"--console", "screen"}).options.console, ConsoleChoice::screen);
    EXPECT_EQ(parse({"--console", "none"}).options.console, ConsoleChoice::none);
    EXPECT_EQ(parse({"--console", "screen", "--console", "auto"}).options.console, ConsoleChoice::automatic);
    EXPECT_EQ(p.options.screenDumpPath, "s.bin");
    EXPECT_EQ(parse({"--port-a", "255"}).options.portA.byte, 255);
    EXPECT_EQ(parse({"--port-a", "0"}).options.portA.byte, 0);
    EXPECT_EQ(parse({"--board", "direct"}).options.board, BoardChoice::direct);
    EXPECT_EQ(parse({"--dio-in", "0x5A"}).options.dioIn.byte, 0x5A);
    EXPECT_EQ(parse({"--dio-in", "0"}).options.dioIn.byte, 0);
    EXPECT_EQ(parse({"--counter-clock", "1193182"}).options.counterClockHz, 1193182u);
    EXPECT_EQ(parse({"--counter-clock", "1"}).options.counterClockHz, 1u);
    EXPECT_EQ(parse({"--counter-clock", "10000000"}).options.counterClockHz, 10000000u);
    EXPECT_EQ(parse({}).options.base, 0x300);
    EXPECT_EQ(parse({"--base", "0x280", "--board", "direct"}).options.base, 0x280);
    EXPECT_EQ(parse({"--base", "0x100", "--base", "0x3EC"}).options.base, 0x3EC);
    EXPECT_FALSE(parse({}).options.dioIn.given());
    EXPECT_FALSE(parse({}).options.counterClockHz);
}

// --panel [ADDRESS:]PORT; the address is the panel's to check.
TEST(HostOptions, PanelAddressAndPort)
{
    struct Case {
        std::string value;
        std::string address;
        std::uint16_t port;
    } const cases[] = {
        {"0", "127.0.0.1", 0},
        {"8080", "127.0.0.1", 8080},
        {"65535", "127.0.0.1", 65535},
        {"0.0.0.0:9000", "0.0.0.0", 9000},
        {"192.168.1.7:0", "192.168.1.7", 0},
        {"localhost:80", "localhost", 80},
    };
    for (const Case& c : cases) {
        const ParsedOptions p = parse({"--panel", c.value});
        ASSERT_EQ(p.error, "") << c.value;
        EXPECT_EQ(p.options.panelAddress, c.address) << c.value;
        EXPECT_EQ(p.options.panelPort, c.port) << c.value;
    }
    EXPECT_FALSE(parse({}).options.panelPort);
    for (const std::string bad : {"65536", "-1", "", ":80", "127.0.0.1:", "127.0.0.1:http", "80:"}) {
        EXPECT_EQ(parse({"--panel", bad}).error.rfind("--panel: '" + bad + "' is not [ADDRESS:]PORT", 0), 0u)
            << bad << " gave: " << parse({"--panel", bad}).error;
    }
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
        {{"--port-a", "+5"}, "--port-a: '+5' is not a byte"},
        {{"--cable", "a-to-b"}, "--cable: 'a-to-b' is not b-to-a, b-to-a-strobed, c-upper-to-lower or dio-out-to-in"},
        {{"--vcd", ""}, "--vcd: empty file name"},
        {{"--port-a", "12abc"}, "--port-a: '12abc' is not a byte"},
        {{"--passes", "many"}, "--passes: 'many' is not a number"},
        {{"--passes", "-3"}, "--passes: '-3' is not a number"},
        {{"--passes", "99999999999999999999999"}, "--passes: '99999999999999999999999' is not a number"},
        {{"--board", "real"}, "--board: 'real' is not sim or direct"},
        {{"--console", "vga"}, "--console: 'vga' is not auto"},
        {{"--trace"}, "--trace: expected FILE"},
        {{"--trace", ""}, "--trace: empty file name"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x", "extra"}, "unknown option '-x'"},
        {{"--board", "direct", "--port-a", "1"}, "--port-a 1: only the simulated board"},
        {{"--dio-in", "0x100"}, "--dio-in: '0x100' is not a byte"},
        {{"--dio-in", "-1"}, "--dio-in: '-1' is not a byte"},
        {{"--dio-in"}, "--dio-in: expected VALUE|FILE"},
        {{"--counter-clock", "0"}, "--counter-clock: '0' is not a clock rate of 1 to 10000000 Hz"},
        {{"--counter-clock", "10000001"}, "--counter-clock: '10000001' is not a clock rate"},
        {{"--counter-clock", "1MHz"}, "--counter-clock: '1MHz' is not a clock rate"},
        {{"--counter-clock", "-5"}, "--counter-clock: '-5' is not a clock rate"},
        {{"--dio-in", "1", "--board", "direct"}, "--dio-in 1: only the simulated board"},
        {{"--board", "direct", "--counter-clock", "2000000"}, "--counter-clock 2000000: only the simulated board"},
        {{"--board", "direct", "--port-a", "ramp"}, "--port-a ramp: only the simulated board"},
        {{"--vcd", "w.vcd", "--board", "direct"}, "--vcd w.vcd: only the simulated board"},
        {{"--board", "direct", "--wire", "out0:pa0"}, "--wire out0:pa0: only the simulated board"},
        // The first one given, as it was typed.
        {{"--until", "1ms", "--port-a", "1", "--board", "direct"}, "--until 1ms: only the simulated board"},
        {{"--gate", "2", "a\tb", "--cable", "b-to-a", "--board", "direct"}, "--gate 2 a\\tb: only the simulated"},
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
        {{"--base"}, "--base: expected ADDR"},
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
    const ParsedOptions p = parse({"--wire", "out0:clk1", "--wire", "pb0:gate0", "--port-b", "0x5A", "--port-c",
                                   "ramp", "--gate", "1", "g.txt", "--gate", "2", "0", "--clock", "2", "3579545",
                                   "--flaky", "pa3:1/10:7", "--flaky", "di0:1/2", "--until", "150us", "--vcd",
                                   "w.vcd", "--vcd-max", "64K", "--trace-time", "prog-arg"});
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
    EXPECT_EQ(p.programArguments, 29);
    EXPECT_FALSE(parse({}).options.vcdMaxBytes);
    EXPECT_EQ(parse({"--vcd", "w", "--vcd-max", "2G"}).options.vcdMaxBytes, std::uint64_t{2} << 30);
    EXPECT_EQ(parse({"--vcd", "w", "--vcd-max", "8KiB"}).options.vcdMaxBytes, 8192u);
    EXPECT_EQ(parse({"--vcd-max", "5000", "--vcd", "w"}).options.vcdMaxBytes, 5000u);

    struct Case {
        std::vector<std::string> words;
        std::string error;
    } const cases[] = {
        {{"--wire", "out0"}, "--wire: 'out0' is not FROM:TO"},
        {{"--wire", "out3:clk0"}, "--wire: 'out3:clk0' is not FROM:TO"},
        {{"--wire", "gate0:pa0"}, "--wire: 'gate0:pa0': gate0 drives nothing"},
        {{"--wire", "pa0:do1"}, "--wire: 'pa0:do1': do1 is driven by the board"},
        {{"--port-b", "256"}, "--port-b: '256' is not a byte"},
        {{"--gate", "1"}, "--gate: expected N 0|1|FILE"},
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
        // What the board would ignore or could not tell apart is refused.
        {{"--vcd-max", "1M"}, "--vcd-max: there is no --vcd to limit"},
        {{"--flaky", "pa0:1/2", "--flaky", "pa0:1/3:4"}, "--flaky: 'pa0:1/3:4': pa0 is flaky already"},
        {{"--clock", "1", "5", "--wire", "out0:clk1"}, "--clock 1 5: counter 1's CLK is wired (--wire out0:clk1)"},
        {{"--wire", "out2:clk0", "--clock", "0", "7"}, "--clock 0 7: counter 0's CLK is wired (--wire out2:clk0)"},
        {{"--port-a", "1", "--cable", "b-to-a"}, "--cable b-to-a: pa0 is driven by --port-a already"},
        {{"--wire", "pb1:gate2", "--gate", "2", "0"}, "--wire pb1:gate2: gate2 is driven by --gate 2 already"},
        {{"--wire", "out0:gate1", "--wire", "out1:clk0"}, "--wire out0:gate1 and --wire out1:clk0: the wires loop"},
    };
    for (const Case& c : cases) {
        const ParsedOptions bad = parse(c.words);
        EXPECT_EQ(bad.error.rfind(c.error, 0), 0u) << "got: " << bad.error;
    }
}

// Every option in the host's table, with a good value and whether the real
// board refuses it. A new option must be added here, so none is forgotten:
// given with --board direct, a simulated-only one is refused by name, as
// typed, and any other is taken.
TEST(HostOptions, DirectBoardRefusesEverySimulatedOnlyOption)
{
    struct Expected {
        std::string_view name;
        std::vector<std::string> values;
        bool simulatedOnly;
    };
    const Expected expected[] = {
        {"board", {"direct"}, false},
        {"base", {"0x280"}, false},
        {"port-a", {"ramp"}, true},
        {"port-b", {"0x41"}, true},
        {"port-c", {"c.txt"}, true},
        {"dio-in", {"7"}, true},
        {"cable", {"b-to-a"}, true},
        {"wire", {"out0:pa0"}, true},
        {"gate", {"1", "0"}, true},
        {"counter-clock", {"2000000"}, true},
        {"clock", {"2", "1000"}, true},
        {"flaky", {"pa0:1/2"}, true},
        {"until", {"1ms"}, true},
        {"vcd", {"w.vcd"}, true},
        {"vcd-max", {"1M"}, true},
        {"passes", {"3"}, false},
        {"trace", {"t.txt"}, false},
        {"trace-time", {}, false},
        {"console", {"raw"}, false},
        {"screen-dump", {"s.bin"}, false},
        {"panel", {"0"}, false},
        {"help", {}, false},
    };
    for (const HostOption& option : hostOptionTable()) {
        const auto row = std::find_if(std::begin(expected), std::end(expected),
                                      [&](const Expected& e) { return e.name == option.name; });
        ASSERT_NE(row, std::end(expected)) << "--" << option.name << " has no case here";
        ASSERT_EQ(static_cast<int>(row->values.size()), option.words) << "--" << option.name;
        std::string typed = "--" + std::string(option.name);
        std::vector<std::string> words{typed};
        for (const std::string& value : row->values) {
            words.push_back(value);
            typed += " " + value;
        }
        // After --board direct and before it: the refusal comes at the end.
        std::vector<std::string> after = words;
        after.insert(after.begin(), {"--board", "direct"});
        words.insert(words.end(), {"--board", "direct"});
        for (const auto& line : {words, after}) {
            const ParsedOptions p = parse(line);
            if (row->simulatedOnly) {
                EXPECT_EQ(p.error, typed + ": only the simulated board can be driven, wired or recorded this way; "
                                           "with --board direct the real board's lines and clocks are its own");
            } else {
                EXPECT_EQ(p.error, "") << typed;
                EXPECT_EQ(p.options.board, BoardChoice::direct) << typed;
            }
        }
    }
    EXPECT_EQ(std::size(expected), hostOptionTable().size()) << "a case here for an option that is gone";
}

// --help is made from the same rows: each option once, its syntax beside
// it, and the base's rule and the clock's range from their constants.
TEST(HostOptions, UsageListsEveryOptionOnce)
{
    const std::string usage = hostUsage("echo-test", true);
    for (const HostOption& option : hostOptionTable()) {
        const std::string line = "\n  --" + std::string(option.name) + (option.syntax.empty() ? "" : " ")
                                 + std::string(option.syntax);
        const std::size_t at = usage.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_EQ(usage.find(line, at + 1), std::string::npos) << line;
    }
    const auto flat = [](std::string text) {
        std::string out;
        for (const char c : text) {
            if (c != ' ' && c != '\n') {
                out += c;
            }
        }
        return out;
    };
    EXPECT_NE(flat(usage).find(flat(boardBase::rule)), std::string::npos);
    EXPECT_NE(flat(usage).find(flat("1-" + std::to_string(maxCounterClockHz) + " Hz")), std::string::npos);
    for (std::size_t end = 0, start = 0; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 78u) << usage.substr(start, end - start);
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

namespace {

struct BootLine {
    std::vector<std::string> words;
    std::vector<char*> argv;
    BootWords taken;
};

// The words after the image's path, as start_program.cpp splits them.
BootLine boot(std::vector<std::string> words, bool passesAccepted = true)
{
    BootLine line{std::move(words), {const_cast<char*>("/boot/echo-test.elf")}, {}};
    for (std::string& w : line.words) {
        line.argv.push_back(w.data());
    }
    line.argv.push_back(nullptr);
    line.taken = takeBootWords(static_cast<int>(line.argv.size() - 1), line.argv.data(), passesAccepted);
    return line;
}

std::vector<std::string> left(const BootLine& line)
{
    return {line.argv.begin() + 1, line.argv.begin() + line.taken.argc};
}

}  // namespace

// The boot line's name=value words are the command line's options, two
// values joined by ':'; the program keeps every other word, in order.
TEST(BootWords, TheCommandLinesOptionsSpelledAsWords)
{
    const BootLine line = boot({"board=sim", "50", "port-a=/data/a.txt", "gate=1:0", "clock=2:1193182",
                                "wire=out0:pc0", "cable=dio-out-to-in", "until=10ms", "passes=3", "x=y"});
    ASSERT_EQ(line.taken.error, "");
    const HostOptions& options = line.taken.options;
    EXPECT_EQ(options.board, BoardChoice::simulated);
    EXPECT_EQ(options.portA.script, "/data/a.txt");
    EXPECT_EQ(options.gate[1].byte, 0);
    EXPECT_EQ(options.channelClockHz[2], 1193182u);
    ASSERT_EQ(options.wires.size(), 1u);
    EXPECT_EQ(options.cables, std::vector<LoopbackCable>{LoopbackCable::dioOutToIn});
    EXPECT_EQ(options.untilNs, 10000000u);
    EXPECT_EQ(options.passes, 3u);
    EXPECT_EQ(left(line), (std::vector<std::string>{"50", "x=y"}));
    EXPECT_EQ(line.argv[static_cast<std::size_t>(line.taken.argc)], nullptr);
    EXPECT_EQ(boot({"gate=0:/data/g.txt", "board=sim"}).taken.options.gate[0].script, "/data/g.txt");

    // Without board=sim the real board is the bare PC's, the words its own.
    const BootLine plain = boot({"100", "--port-a"});
    EXPECT_EQ(plain.taken.error, "");
    EXPECT_EQ(plain.taken.options.board, BoardChoice::direct);
    EXPECT_EQ(left(plain), (std::vector<std::string>{"100", "--port-a"}));
    // passes= is the program's word where the host counts no passes.
    EXPECT_EQ(left(boot({"passes=3"}, false)), std::vector<std::string>{"passes=3"});
}

// A word a typo away from a boot word is refused, not handed to the
// program, where the run would go on without it; after "--" every word is
// the program's, the "--" taken out.
TEST(BootWords, NearMissesRefusedAndTheProgramsWordsAfterTheDashes)
{
    const struct {
        std::vector<std::string> words;
        bool passesAccepted;
        std::string error;  // empty: kept
        std::vector<std::string> left;
    } cases[] = {
        {{"board=sim", "pases=3"}, true,
         "pases=3: no such boot word; passes=N is one (a program's own word goes after --)", {}},
        {{"board=sim", "PASSES=3"}, true, "PASSES=3: no such boot word; passes=N is one", {}},
        {{"board=sim", "port_a=0x41"}, true, "port_a=0x41: no such boot word; port-a=VALUE|ramp|FILE is one", {}},
        {{"borad=sim", "port-a=0x41"}, true, "borad=sim: no such boot word; board=sim|direct is one", {}},
        {{"board=sim", "wire=out0:pa0", "gaet=0:1"}, true, "gaet=0:1: no such boot word; gate=N:0|1|FILE is one", {}},
        {{"board=sim", "countr-clok=2000000"}, true,
         "countr-clok=2000000: no such boot word; counter-clock=HZ is one", {}},
        {{"untill=10ms"}, true, "untill=10ms: no such boot word; until=TIME is one", {}},
        // Far from every boot word, or near only one the Linux host alone has.
        {{"board=sim", "x=y", "steps=4", "consol=raw", "port=1"}, true, "", {"x=y", "steps=4", "consol=raw", "port=1"}},
        // passes= is no boot word where the host counts no passes.
        {{"pases=3"}, false, "", {"pases=3"}},
        {{"board=sim", "--", "pases=3", "passes=2", "--", "base=0x280"}, true, "",
         {"pases=3", "passes=2", "--", "base=0x280"}},
    };
    for (const auto& c : cases) {
        const BootLine line = boot(c.words, c.passesAccepted);
        EXPECT_EQ(line.taken.error.substr(0, c.error.size()), c.error) << c.words.back();
        EXPECT_EQ(line.taken.error.empty(), c.error.empty()) << line.taken.error;
        if (c.error.empty()) {
            EXPECT_EQ(left(line), c.left) << c.words.back();
            EXPECT_EQ(line.taken.options.passes, std::nullopt);
        }
    }
}

// One line naming the word as typed and what is wrong with it.
TEST(BootWords, RefusalsNameTheWordAsTyped)
{
    const struct {
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {{"board=sim", "port-a=256"}, "port-a=256: '256' is not a byte (0-255 or 0x00-0xFF)"},
        {{"board=sim", "gate=1"}, "gate=1: expected gate=N:0|1|FILE"},
        {{"board=sim", "clock=3:1000"}, "clock=3:1000: '3' is not a counter channel, 0, 1 or 2"},
        {{"board=sim", "vcd=/data/w.vcd"}, "vcd=/data/w.vcd: only the Linux host has --vcd; the bare PC has no such "
                                           "option"},
        {{"board=sim", "console=raw"}, "console=raw: only the Linux host has --console; the bare PC has no such "
                                       "option"},
        {{"port-a=0x41"}, "port-a=0x41: only the simulated board (board=sim) can be driven, wired, timed or have "
                          "its passes counted this way; the real board's lines and clocks are its own"},
        {{"passes=3", "board=direct"}, "passes=3: only the simulated board (board=sim)"},
        {{"board=sim", "port-a=0x41", "wire=pb0:pa0"}, "wire=pb0:pa0: pa0 is driven by port-a already"},
        {{"board=sim", "wire=out0:clk1", "clock=1:1000"}, "clock=1:1000: counter 1's CLK is wired (wire=out0:clk1)"},
    };
    for (const auto& c : cases) {
        const std::string error = boot(c.words).taken.error;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.words.back();
    }
}
