#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "programs/board-shell/shell_script.h"
#include "programs/board-shell/shell_session.h"
#include "tests/support/port_recorder.h"

namespace {

std::vector<std::uint64_t> waits;

}  // namespace

void waitMicroseconds(std::uint64_t us)
{
    waits.push_back(us);
}

namespace {

struct Access {
    char kind;  // 'w' write, 'r' read
    std::uint16_t address;
    std::uint8_t value;  // written, or what the read returns
};

class ShellSessionTest : public RecordedPortsTest {
protected:
    void SetUp() override
    {
        RecordedPortsTest::SetUp();
        waits.clear();
    }

    void expect(const std::vector<Access>& accesses)
    {
        for (const Access& a : accesses) {
            if (a.kind == 'w') {
                ports.expectWrite(a.address, a.value);
            } else {
                ports.expectRead(a.address, a.value);
            }
        }
    }

    std::ostringstream out;
    std::ostringstream err;
    ShellSession session{out, err};
};

// Each command's exact accesses, with the driver objects kept between the
// commands of a row, and what the shell printed.
TEST_F(ShellSessionTest, CommandsReachTheBoardThroughTheKeptDrivers)
{
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        std::vector<Access> accesses;
        const char* printed;
        const char* errors = "";
    } const cases[] = {
        {"dio set changes the byte dio write left", {"dio write 0x00", "dio set 7"},
         {{'w', 0x300, 0x00}, {'w', 0x300, 0x80}}, ""},
        {"line 0 is DigitalPort's bit 1", {"dio write 0xFF", "dio clear 0", "dio toggle 0", "dio toggle 7"},
         {{'w', 0x300, 0xFF}, {'w', 0x300, 0xFE}, {'w', 0x300, 0xFF}, {'w', 0x300, 0x7F}}, ""},
        {"before dio write the outputs are taken as 0xFF", {"dio clear 3"}, {{'w', 0x300, 0xF7}}, ""},
        {"dio outputs shows the kept byte without an access", {"dio write 0x5A", "dio set 0", "dio outputs"},
         {{'w', 0x300, 0x5A}, {'w', 0x300, 0x5B}}, "0x5B 01011011\n"},
        {"dio read is one read of the inputs", {"dio read"}, {{'r', 0x300, 0x81}}, "0x81 10000001\n"},
        {"dio input gives the line's level", {"dio input 0", "dio input 7", "dio input 1"},
         {{'r', 0x300, 0x01}, {'r', 0x300, 0x01}, {'r', 0x300, 0x02}}, "1\n0\n1\n"},
        {"ppi mode writes the mode word", {"ppi mode in out out", "ppi mode out in in", "ppi mode out out out"},
         {{'w', 0x307, 0x90}, {'w', 0x307, 0x8B}, {'w', 0x307, 0x80}}, ""},
        {"ppi read and write through the kept ports",
         {"ppi mode in out in", "ppi write b 0x41", "ppi read a", "ppi read c", "ppi write c 0x0F"},
         {{'w', 0x307, 0x99}, {'w', 0x305, 0x41}, {'r', 0x304, 0x40}, {'r', 0x306, 0xF0}, {'w', 0x306, 0x0F}},
         "0x40 01000000\n0xF0 11110000\n"
         "ppi write c 0x0F: the port is an input: the write only loads its output latch\n"},
        {"strobed modes: the mode word as it is, port C's status in words, INTE by bit set/reset",
         {"ppi mode strobed-in strobed-out out", "ppi bit 4 set", "ppi write b 0x41", "ppi read c", "ppi read a",
          "ppi mode both in in", "ppi read c", "ppi mode out strobed-in in", "ppi read c"},
         {{'w', 0x307, 0xB4}, {'w', 0x307, 0x09}, {'w', 0x305, 0x41}, {'r', 0x306, 0x38}, {'r', 0x304, 0x41},
          {'w', 0x307, 0xCB}, {'r', 0x306, 0xD8}, {'w', 0x307, 0x8F}, {'r', 0x306, 0xF2}},
         "0x38 00111000  A strobed-in: IBF 1, INTE 1, INTR 1; B strobed-out: OBF low (full), INTE 0, INTR 0\n"
         "0x41 01000001\n"
         "0xD8 11011000  A both: OBF high (empty), INTE1 1, IBF 0, INTE2 1, INTR 1\n"
         "0xF2 11110010  B strobed-in: IBF 1, INTE 0, INTR 0\n"},
        {"a counter channel from mode to mode0",
         {"ctr 2 mode 3", "ctr 2 load 1000", "ctr 2 read", "ctr 2 latch", "ctr 2 mode0"},
         {{'w', 0x30B, 0xB6}, {'w', 0x30A, 0xE8}, {'w', 0x30A, 0x03}, {'r', 0x30A, 0x34}, {'r', 0x30A, 0x12},
          {'w', 0x30B, 0x80}, {'r', 0x30A, 0x00}, {'r', 0x30A, 0x80}, {'w', 0x30B, 0xB0}},
         "0x1234 (4660)\n0x8000 (32768)\n"},
        {"each channel keeps its own object", {"ctr 0 mode 2", "ctr 1 mode 0", "ctr 0 load 0", "ctr 1 latch"},
         {{'w', 0x30B, 0x34}, {'w', 0x30B, 0x70}, {'w', 0x308, 0x00}, {'w', 0x308, 0x00}, {'w', 0x30B, 0x40},
          {'r', 0x309, 0xFF}, {'r', 0x309, 0xFF}},
         "0xFFFF (65535)\n"},
        {"a new mode replaces the kept channel", {"ctr 1 mode 2", "ctr 1 mode 4", "ctr 1 load 5"},
         {{'w', 0x30B, 0x74}, {'w', 0x30B, 0x78}, {'w', 0x309, 0x05}, {'w', 0x309, 0x00}}, ""},
        {"raw accesses at both ends of the board", {"in 0x300", "out 0x30B 0xE4", "in 0x309", "out 768 0"},
         {{'r', 0x300, 0x12}, {'w', 0x30B, 0xE4}, {'r', 0x309, 0xB0}, {'w', 0x300, 0x00}},
         "0x12 00010010\n0xB0 10110000\n"},
        {"print, comments and blank lines touch nothing", {"print  hello,  bench # not this", "# dio write 0", "", "print"},
         {}, "hello,  bench\n\n"},
        {"refusals touch nothing",
         {"ctr 1 load 1", "ppi write a 1", "ppi bit 1 set", "in 0x2FF", "out 0x30C 1", "dio set 8", "ctr 2 mode0"}, {},
         "",
         "ctr 1 load 1: channel 1 has no mode yet (ctr 1 mode M first)\n"
         "ppi write a 1: no ppi mode yet (ppi mode A B C first)\n"
         "ppi bit 1 set: no ppi mode yet (ppi mode A B C first)\n"
         "in: port '0x2FF' is outside the board's 0x300-0x30B\n"
         "out: port '0x30C' is outside the board's 0x300-0x30B\n"
         "dio set: line '8' is outside 0-7\n"
         "ctr 2 mode0: channel 2 has no mode yet (ctr 2 mode M first)\n"},
        {"count 1 refused in the periodic modes only",
         {"ctr 0 mode 2", "ctr 0 load 1", "ctr 0 mode 3", "ctr 0 load 1", "ctr 0 mode0", "ctr 0 load 1"},
         {{'w', 0x30B, 0x34}, {'w', 0x30B, 0x36}, {'w', 0x30B, 0x30}, {'w', 0x308, 0x01}, {'w', 0x308, 0x00}},
         "",
         "ctr 0 load 1: count 1 is outside mode 2's 2-65536 (0 counts 65536)\n"
         "ctr 0 load 1: count 1 is outside mode 3's 2-65536 (0 counts 65536)\n"},
        {"failed expectations say what came and what was expected",
         {"ppi mode in out out", "ppi read a == 0x41", "ppi read a in 0x40..0x41", "ctr 0 mode 0", "ctr 0 read in 10..20",
          "dio input 2 == 1"},
         {{'w', 0x307, 0x90}, {'r', 0x304, 0x40}, {'r', 0x304, 0x40}, {'w', 0x30B, 0x30}, {'r', 0x308, 0x09},
          {'r', 0x308, 0x00}, {'r', 0x300, 0xFB}},
         "0x40 01000000\n0x40 01000000\n0x0009 (9)\n0\n",
         "ppi read a gave 0x40, expected 0x41\nctr 0 read gave 0x0009, expected 0x000A..0x0014\n"
         "dio input 2 gave 0, expected 1\n"},
        {"ppi bit: the bit set/reset word, and a word when port C is an input",
         {"ppi mode in out out", "ppi bit 7 set", "ppi bit 0 clear", "ppi mode out out in", "ppi bit 3 set"},
         {{'w', 0x307, 0x90}, {'w', 0x307, 0x0F}, {'w', 0x307, 0x00}, {'w', 0x307, 0x89}, {'w', 0x307, 0x07}},
         "ppi bit 3 set: port C is an input: the bit only loads its output latch\n"},
        {"ppi write to an input port says so and still writes",
         {"ppi mode in out out", "ppi write a 0x41", "ppi write b 0x42"},
         {{'w', 0x307, 0x90}, {'w', 0x304, 0x41}, {'w', 0x305, 0x42}},
         "ppi write a 0x41: the port is an input: the write only loads its output latch\n"},
        {"ctr status: read-back of the status alone, in words",
         {"ctr 1 status", "ctr 2 status", "ctr 0 status"},
         {{'w', 0x30B, 0xE4}, {'r', 0x309, 0xB6}, {'w', 0x30B, 0xE8}, {'r', 0x30A, 0x5D}, {'w', 0x30B, 0xE2},
          {'r', 0x308, 0x28}},
         "0xB6 10110110  OUT high, count loaded, LSB then MSB, mode 3, binary\n"
         "0x5D 01011101  OUT low, null count (new count not yet loaded), LSB only, mode 2, BCD\n"
         "0x28 00101000  OUT low, count loaded, MSB only, mode 4, binary\n"},
        {"ctr read and latch without a mode: status and count by read-back, as the access says",
         {"ctr 0 read", "ctr 2 latch", "ctr 1 read"},
         {{'w', 0x30B, 0xC2}, {'r', 0x308, 0x34}, {'r', 0x308, 0x34}, {'r', 0x308, 0x12},
          {'w', 0x30B, 0xC8}, {'r', 0x30A, 0x10}, {'r', 0x30A, 0x99},
          {'w', 0x30B, 0xC4}, {'r', 0x309, 0x20}, {'r', 0x309, 0x07}},
         "ctr 0 read: the mode is not known to the shell (no ctr N mode yet): the count by read-back\n0x1234 (4660)\n"
         "ctr 2 latch: the mode is not known to the shell (no ctr N mode yet): the count by read-back\n0x0099 (153)\n"
         "ctr 1 read: the mode is not known to the shell (no ctr N mode yet): the count by read-back\n0x0700 (1792)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellSession fresh(out, err);
        out.str("");
        err.str("");
        expect(c.accesses);
        for (const char* line : c.lines) {
            fresh.runLine(line);
        }
        ports.verify();
        EXPECT_EQ(out.str(), c.printed);
        EXPECT_EQ(err.str(), c.errors);
    }
}

TEST_F(ShellSessionTest, OutcomeOfEachKindOfLine)
{
    ports.expectWrite(0x307, 0x90);
    ports.expectRead(0x304, 0x41);
    ports.expectRead(0x304, 0x40);
    EXPECT_EQ(session.runLine("ppi mode in out out"), Outcome::done);
    EXPECT_EQ(session.runLine("ppi read a == 0x41"), Outcome::done);
    EXPECT_EQ(session.runLine("ppi read a == 0x41"), Outcome::expectationFailed);
    EXPECT_EQ(session.runLine("ppi read e"), Outcome::refused);
    EXPECT_EQ(session.runLine("ctr 0 load 5"), Outcome::refused);
    EXPECT_EQ(session.runLine("# nothing"), Outcome::done);
    EXPECT_EQ(session.runLine("quit"), Outcome::quit);
}

TEST_F(ShellSessionTest, WaitAsksTheRunTimeForExactlyTheTime)
{
    for (const char* line : {"wait 500us", "wait 20 ms", "wait 2s", "wait 0us", "wait 1.5ms", "wait 1ns", "wait 0"}) {
        EXPECT_EQ(session.runLine(line), Outcome::done) << line;
    }
    // Rounded up to whole microseconds: never shorter than asked.
    EXPECT_EQ(waits, (std::vector<std::uint64_t>{500, 20000, 2000000, 0, 1500, 1, 0}));
    EXPECT_EQ(out.str(), "");
}

// Typed or piped lines are checked one by one: the session's own total
// refuses the wait that would pass half the virtual clock, before it runs.
TEST_F(ShellSessionTest, WaitsThatWouldWrapTheClockAreRefused)
{
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(session.runLine("wait 4294967295s"), Outcome::done);
    }
    EXPECT_EQ(session.runLine("wait 4294967295s"), Outcome::refused);
    EXPECT_EQ(waits.size(), 2u);
    EXPECT_EQ(err.str(), "wait 4294967295s: the waits would add up to more than 292 years, past what the clock holds\n");
}

// help fits the bare PC's 25 rows and 80 columns, whatever the group; each
// group's page holds its commands and notes.
TEST_F(ShellSessionTest, HelpFitsTheScreenAndGivesEachGroup)
{
    struct Case {
        const char* line;
        std::vector<const char*> holds;
    } const cases[] = {
        {"help", {"help GROUP", "  ctr     8254", "quit or Ctrl-D exits 1 if any check failed", "--keep-going"}},
        {"help dio", {"dio set N        output line N (0-7) high", "numbered 0-7", "line N is its bit N+1"}},
        {"help ppi", {"ppi bit N set", "only loads"}},
        {"help ctr", {"ctr N status", "read-back"}},
        {"help in", {"out ADDR V", "out 0x30B"}},
        {"help script", {"repeat N", "wait T"}},
        {"help shell", {"status", "quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        out.str("");
        EXPECT_EQ(session.runLine(c.line), Outcome::done);
        const std::string text = out.str();
        for (const char* piece : c.holds) {
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        }
        std::size_t rows = 0;
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            EXPECT_LT(end - start, 80u) << text.substr(start, end - start);
            ++rows;
            start = end + 1;
        }
        // The prompt's row too.
        EXPECT_LE(rows, 24u);
    }
}

// The verdict is counted, never read from a printed line.
TEST_F(ShellSessionTest, StatusCountsTheChecks)
{
    ports.expectRead(0x300, 0x01);
    ports.expectRead(0x300, 0x02);
    ports.expectRead(0x300, 0x03);
    session.runLine("dio read == 1");
    session.runLine("dio read == 1");
    session.runLine("dio read");
    session.runLine("print passed");
    session.runLine("status");
    EXPECT_EQ(session.tally().checks, 2u);
    EXPECT_EQ(session.tally().failed, 1u);
    EXPECT_EQ(out.str(), "0x01 00000001\n0x02 00000010\n0x03 00000011\npassed\n2 checks, 1 failed\n");
}

class ShellScriptTest : public ShellSessionTest {
protected:
    int run(const std::string& script) { return runScript(session, "t.bsh", script.data(), script.size()); }
    int run(const std::string& script, const ShellOptions& options, const char* name = "t.bsh")
    {
        ShellSession with(out, err, options);
        return runScript(with, name, script.data(), script.size());
    }
};

// Nothing touches the board when any line is bad: the strict recorder holds
// no expectations, so a single access would fail the test.
TEST_F(ShellScriptTest, ABadScriptIsRefusedWholeNamingEveryBadLine)
{
    const std::string script =
        "dio write 0x01\n"
        "# a comment\n"
        "dio wrte 0x02\n"
        "ppi mode in out out\n"
        "ppi write b 0x1FF\n"
        "ctr 1 load 5\n"
        "ctr 1 mode 0\n"
        "ctr 1 read\n"
        "in 0x3F8";
    EXPECT_EQ(run(script), scriptBad);
    EXPECT_EQ(err.str(),
              "t.bsh:3: dio: unknown operation 'wrte' (write, set, clear, toggle, outputs, read or input)\n"
              "t.bsh:5: ppi write b: value '0x1FF' is outside 0x00-0xFF\n"
              "t.bsh:6: ctr 1 load 5: channel 1 has no mode yet (ctr 1 mode M first)\n"
              "t.bsh:9: in: port '0x3F8' is outside the board's 0x300-0x30B\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(checkScript(out, "t.bsh", script.data(), 17));
}

// repeat ... end is checked whole: its pairing, its depth, the state a
// second run starts from, and the waits over every run.
TEST_F(ShellScriptTest, RepeatsAreCheckedWhole)
{
    struct Case {
        const char* name;
        std::string script;
        const char* errors;
    } const cases[] = {
        {"end without repeat", "dio read\nend\n", "t.bsh:2: end: no repeat before it to close\n"},
        {"repeat without end", "repeat 2\nrepeat 3\ndio read\nend\n", "t.bsh:1: repeat: no end closes it\n"},
        {"a bad repeat still pairs with its end", "repeat 0\ndio read\nend\n",
         "t.bsh:1: repeat: count '0' is outside 1-4294967295\n"},
        {"the second run starts where the first left",
         "ctr 0 mode 0\nrepeat 2\nctr 0 load 1\nctr 0 mode 2\nend\n",
         "t.bsh:3: ctr 0 load 1: count 1 is outside mode 2's 2-65536 (0 counts 65536)\n"},
        {"nested deeper than 16",
         "repeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nrepeat 2\n"
         "repeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nrepeat 2\nend\nend\nend\nend\nend\nend\nend\n"
         "end\nend\nend\nend\nend\nend\nend\nend\nend\nend\n",
         "t.bsh:17: repeat: nested deeper than 16\n"},
        // Five of these wrapped the virtual clock, time running backwards.
        {"the waits of a run pass half the clock", "wait 4294967295s\nwait 4294967295s\nwait 4294967295s\n",
         "t.bsh:3: wait 4294967295s: the waits would add up to more than 292 years, past what the clock holds\n"},
        {"the waits of a repeat pass it", "repeat 3\nwait 4294967295s\nend\n",
         "t.bsh:3: end: the waits would add up to more than 292 years, past what the clock holds\n"},
        {"nested repeats multiply", "repeat 1000000\nrepeat 1000000\nwait 10s\nend\nend\n",
         "t.bsh:5: end: the waits would add up to more than 292 years, past what the clock holds\n"},
        {"a NUL in a line names its column", std::string("dio read\nin\0 0x300\n", 19),
         "t.bsh:2: column 3: control character \\x00 (a line holds printable text only)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        err.str("");
        out.str("");
        EXPECT_EQ(run(c.script), scriptBad);
        EXPECT_EQ(err.str(), c.errors);
        EXPECT_EQ(out.str(), "");
    }
    // Just within: 292 years of waits in all.
    const std::string within = "repeat 2\nwait 4611686018s\nend\n";
    EXPECT_TRUE(checkScript(err, "t.bsh", within.data(), within.size()));
}

TEST_F(ShellScriptTest, StopsAtTheFirstFailedExpectationNamingItsLine)
{
    expect({{'w', 0x300, 0x01}, {'r', 0x300, 0x01}, {'w', 0x300, 0x02}, {'r', 0x300, 0x00}});
    const std::string script =
        "dio write 0x01\r\n"
        "dio read == 0x01\r\n"
        "\r\n"
        "dio write 0x02\r\n"
        "dio read == 0x02\r\n"
        "dio write 0x03\r\n"
        "print t.bsh passed\r\n";
    EXPECT_EQ(run(script), scriptFailed);
    EXPECT_EQ(out.str(), "0x01 00000001\n0x00 00000000\nt.bsh: 2 checks, 1 failed (first at line 5)\n");
    EXPECT_EQ(err.str(), "t.bsh:5: dio read gave 0x00, expected 0x02\n");
}

// --keep-going runs to the end and counts every failure; the exit is still 1.
TEST_F(ShellScriptTest, KeepGoingReportsEveryFailure)
{
    expect({{'r', 0x300, 0x00}, {'r', 0x300, 0x01}, {'r', 0x300, 0x00}});
    ShellOptions options;
    options.keepGoing = true;
    EXPECT_EQ(run("dio read == 1\ndio read == 1\ndio read == 1\n", options), scriptFailed);
    EXPECT_EQ(err.str(), "t.bsh:1: dio read gave 0x00, expected 0x01\nt.bsh:3: dio read gave 0x00, expected 0x01\n");
    EXPECT_EQ(out.str(), "0x00 00000000\n0x01 00000001\n0x00 00000000\nt.bsh: 3 checks, 2 failed (first at line 1)\n");
}

// A soak: every run of a repeated body, and per check its runs and failures.
TEST_F(ShellScriptTest, ASoakCountsEachCheckLine)
{
    // Line 3 fails on the 2nd run of the inner repeat in each outer run.
    expect({{'r', 0x300, 0x01}, {'r', 0x300, 0x00}, {'r', 0x300, 0x01}, {'r', 0x300, 0x01}, {'r', 0x300, 0x00},
            {'r', 0x300, 0x01}, {'w', 0x300, 0x01}, {'r', 0x300, 0x02}, {'r', 0x300, 0x02}});
    ShellOptions options;
    options.keepGoing = true;
    EXPECT_EQ(run("repeat 2\n  repeat 3\n    dio read == 1\n  end\nend\ndio write 1\ndio read == 2\n"
                  "dio read\n", options), scriptFailed);
    EXPECT_EQ(err.str(), "t.bsh:3: dio read gave 0x00, expected 0x01\nt.bsh:3: dio read gave 0x00, expected 0x01\n");
    const std::string text = out.str();
    // Line 7 ran once: no soak line for it.
    EXPECT_NE(text.find("line 3: 6 runs, 2 failed\nt.bsh: 7 checks, 2 failed (first at line 3)\n"),
              std::string::npos) << text;
}

TEST_F(ShellScriptTest, PassesWhenEveryExpectationHolds)
{
    expect({{'w', 0x307, 0x90}, {'w', 0x305, 0x55}, {'r', 0x304, 0x55}, {'w', 0x305, 0xAA}, {'r', 0x304, 0xAA}});
    EXPECT_EQ(run("ppi mode in out out\nprint go\nppi write b 0x55\nppi read a == 0x55\n"
                  "wait 1ms\nppi write b 0xAA\nppi read a in 0xA0..0xAF"),
              scriptPassed);
    EXPECT_EQ(out.str(), "go\n0x55 01010101\n0xAA 10101010\nt.bsh: 2 checks, all passed\n");
    EXPECT_EQ(waits, (std::vector<std::uint64_t>{1000}));
}

// TAP: a line per check, the values in the failure's diagnostics, the rest
// as comments, the plan last; --verbose puts each command beside its result,
// and says which counts came by read-back.
TEST_F(ShellScriptTest, TapAndVerboseReports)
{
    expect({{'r', 0x300, 0x01}, {'r', 0x300, 0x03}, {'w', 0x30B, 0xC2}, {'r', 0x308, 0x34}, {'r', 0x308, 0x34},
            {'r', 0x308, 0x12}, {'w', 0x30B, 0x70}, {'w', 0x30B, 0x40}, {'r', 0x309, 0x05}, {'r', 0x309, 0x00},
            {'r', 0x300, 0x01}, {'r', 0x300, 0x03}});
    ShellOptions tap;
    tap.tap = true;
    tap.keepGoing = true;
    EXPECT_EQ(run("print start\ndio read == 1\ndio read in 0..2\n", tap), scriptFailed);
    EXPECT_EQ(out.str(),
              "# start\n# 0x01 00000001\nok 1 - t.bsh:2 dio read\n# 0x03 00000011\nnot ok 2 - t.bsh:3 dio read\n"
              "  ---\n  got: 0x03\n  expected: 0x00..0x02\n  ...\n# t.bsh: 2 checks, 1 failed (first at line 3)\n1..2\n");
    out.str("");
    ShellOptions verbose;
    verbose.verbose = true;
    EXPECT_EQ(run("ctr 0 latch\nctr 1 mode 0\nctr 1 latch\ndio read == 1\n# c\ndio read == 2\nprint x\n", verbose),
              scriptFailed);
    EXPECT_EQ(out.str(), "t.bsh:1  ctr 0 latch  -> 0x1234 (4660)  (by read-back: the mode is not known to the shell)\n"
                         "t.bsh:2  ctr 1 mode 0\n"
                         "t.bsh:3  ctr 1 latch  -> 0x0005 (5)\n"
                         "t.bsh:4  dio read  -> 0x01 00000001  == 0x01 ok\n"
                         "t.bsh:6  dio read  -> 0x03 00000011  == 0x02 FAILED\n"
                         "t.bsh: 2 checks, 1 failed (first at line 6)\n");
}

// In a soak each TAP test point names its run, and a failure is told once,
// in the diagnostics: nothing on stderr. JUnit: one document alone on
// standard output, a case per check line with the runs of a soak folded in
// and its first failure; the rest goes to stderr.
TEST_F(ShellScriptTest, SoakRunsInTapAndJUnit)
{
    const std::string script = "repeat 2\ndio read == 1\nend\nin 0x300 in 0..0x10\n";
    const std::vector<Access> reads = {{'r', 0x300, 0x01}, {'r', 0x300, 0x03}, {'r', 0x300, 0x3C}};
    expect(reads);
    ShellOptions tap;
    tap.tap = true;
    tap.keepGoing = true;
    EXPECT_EQ(run(script, tap), scriptFailed);
    EXPECT_EQ(out.str(),
              "# 0x01 00000001\nok 1 - t.bsh:2 dio read (run 1)\n# 0x03 00000011\nnot ok 2 - t.bsh:2 dio read (run 2)\n"
              "  ---\n  got: 0x03\n  expected: 0x01\n  ...\n# 0x3C 00111100\nnot ok 3 - t.bsh:4 in 0x300\n"
              "  ---\n  got: 0x3C\n  expected: 0x00..0x10\n  ...\n# line 2: 2 runs, 1 failed\n"
              "# t.bsh: 3 checks, 2 failed (first at line 2)\n1..3\n");
    EXPECT_EQ(err.str(), "");

    out.str("");
    expect(reads);
    ShellOptions junit;
    junit.junit = true;
    junit.keepGoing = true;
    EXPECT_EQ(run("print <&>\n" + script, junit, "t<&>\"'.bsh"), scriptFailed);
    EXPECT_EQ(out.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"board-shell\" tests=\"2\" failures=\"2\" errors=\"0\" skipped=\"0\">\n"
              "  <testsuite name=\"t&lt;&amp;&gt;&quot;&apos;.bsh\" tests=\"2\" failures=\"2\" errors=\"0\" skipped=\"0\">\n"
              "    <testcase classname=\"t&lt;&amp;&gt;&quot;&apos;.bsh\" name=\"t&lt;&amp;&gt;&quot;&apos;.bsh:3 dio read\">\n"
              "      <failure type=\"expectation\" message=\"dio read gave 0x03, expected 0x01\">1 of 2 runs failed; "
              "the first, run 2: dio read gave 0x03, expected 0x01</failure>\n    </testcase>\n"
              "    <testcase classname=\"t&lt;&amp;&gt;&quot;&apos;.bsh\" name=\"t&lt;&amp;&gt;&quot;&apos;.bsh:5 in 0x300\">\n"
              "      <failure type=\"expectation\" message=\"in 0x300 gave 0x3C, expected 0x00..0x10\">"
              "in 0x300 gave 0x3C, expected 0x00..0x10</failure>\n    </testcase>\n"
              "  </testsuite>\n</testsuites>\n");
    EXPECT_EQ(err.str(), "<&>\n0x01 00000001\n0x03 00000011\nt<&>\"'.bsh:3: dio read gave 0x03, expected 0x01\n0x3C 00111100\n"
                         "t<&>\"'.bsh:5: in 0x300 gave 0x3C, expected 0x00..0x10\nline 3: 2 runs, 1 failed\n"
                         "t<&>\"'.bsh: 3 checks, 2 failed (first at line 3)\n");
}

TEST_F(ShellScriptTest, QuitEndsTheRunThere)
{
    expect({{'w', 0x300, 0x01}});
    EXPECT_EQ(run("dio write 1\nquit\ndio write 2\n"), scriptPassed);
    EXPECT_EQ(run(""), scriptPassed);
}

}  // namespace
