#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "board-shell/shell_script.h"
#include "board-shell/shell_session.h"
#include "platform/runtime.h"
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
    ShellSession session{out};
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
         "0x40 01000000\n0xF0 11110000\n"},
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
         {"ctr 0 read", "ctr 1 load 1", "ppi write a 1", "in 0x2FF", "out 0x30C 1", "dio set 8", "ctr 2 mode0"}, {},
         "ctr 0 read: channel 0 has no mode yet (ctr 0 mode M first)\n"
         "ctr 1 load 1: channel 1 has no mode yet (ctr 1 mode M first)\n"
         "ppi write a 1: no ppi mode yet (ppi mode A B C first)\n"
         "in: port '0x2FF' is outside the board's 0x300-0x30B\n"
         "out: port '0x30C' is outside the board's 0x300-0x30B\n"
         "dio set: line '8' is outside 0-7\n"
         "ctr 2 mode0: channel 2 has no mode yet (ctr 2 mode M first)\n"},
        {"count 1 refused in the periodic modes only", {"ctr 0 mode 2", "ctr 0 load 1", "ctr 0 mode0", "ctr 0 load 1"},
         {{'w', 0x30B, 0x34}, {'w', 0x30B, 0x30}, {'w', 0x308, 0x01}, {'w', 0x308, 0x00}},
         "ctr 0 load 1: count 1 is outside mode 2's 2-65536 (0 counts 65536)\n"},
        {"failed expectations say what came and what was expected",
         {"ppi mode in out out", "ppi read a == 0x41", "ppi read a in 0x40..0x41", "ctr 0 mode 0", "ctr 0 read in 10..20",
          "dio input 2 == 1"},
         {{'w', 0x307, 0x90}, {'r', 0x304, 0x40}, {'r', 0x304, 0x40}, {'w', 0x30B, 0x30}, {'r', 0x308, 0x09},
          {'r', 0x308, 0x00}, {'r', 0x300, 0xFB}},
         "0x40 01000000\nppi read a gave 0x40, expected 0x41\n0x40 01000000\n0x0009 (9)\n"
         "ctr 0 read gave 0x0009, expected 0x000A..0x0014\n0\ndio input 2 gave 0, expected 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellSession fresh(out);
        out.str("");
        expect(c.accesses);
        for (const char* line : c.lines) {
            fresh.runLine(line);
        }
        ports.verify();
        EXPECT_EQ(out.str(), c.printed);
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
    EXPECT_EQ(session.runLine("ctr 0 read"), Outcome::refused);
    EXPECT_EQ(session.runLine("# nothing"), Outcome::done);
    EXPECT_EQ(session.runLine("quit"), Outcome::quit);
}

TEST_F(ShellSessionTest, WaitAsksTheRunTimeForExactlyTheTime)
{
    for (const char* line : {"wait 500us", "wait 20 ms", "wait 2s", "wait 0us"}) {
        EXPECT_EQ(session.runLine(line), Outcome::done) << line;
    }
    EXPECT_EQ(waits, (std::vector<std::uint64_t>{500, 20000, 2000000, 0}));
    EXPECT_EQ(out.str(), "");
}

TEST_F(ShellSessionTest, HelpSaysHowLinesAreNumbered)
{
    EXPECT_EQ(session.runLine("help"), Outcome::done);
    EXPECT_EQ(out.str(), shellHelp);
    EXPECT_NE(out.str().find("numbered 0-7"), std::string::npos);
    EXPECT_NE(out.str().find("line N is its bit N+1"), std::string::npos);
    EXPECT_NE(out.str().find("out 0x30B"), std::string::npos);
}

class ShellScriptTest : public ShellSessionTest {
protected:
    int run(const std::string& script) { return runScript(session, "t.bsh", script.data(), script.size()); }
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
        "ctr 1 read\n"
        "ctr 1 mode 0\n"
        "ctr 1 read\n"
        "in 0x3F8";
    EXPECT_EQ(run(script), scriptBad);
    EXPECT_EQ(out.str(),
              "t.bsh:3: dio: unknown operation 'wrte' (write, set, clear, toggle, outputs, read or input)\n"
              "t.bsh:5: ppi write b: value '0x1FF' is outside 0x00-0xFF\n"
              "t.bsh:6: ctr 1 read: channel 1 has no mode yet (ctr 1 mode M first)\n"
              "t.bsh:9: in: port '0x3F8' is outside the board's 0x300-0x30B\n");
    EXPECT_TRUE(checkScript(out, "t.bsh", script.data(), 17));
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
        "dio write 0x03\r\n";
    EXPECT_EQ(run(script), scriptFailed);
    EXPECT_EQ(out.str(), "0x01 00000001\n0x00 00000000\nt.bsh:5: dio read gave 0x00, expected 0x02\n");
}

TEST_F(ShellScriptTest, PassesWhenEveryExpectationHolds)
{
    expect({{'w', 0x307, 0x90}, {'w', 0x305, 0x55}, {'r', 0x304, 0x55}, {'w', 0x305, 0xAA}, {'r', 0x304, 0xAA}});
    EXPECT_EQ(run("ppi mode in out out\nprint go\nppi write b 0x55\nppi read a == 0x55\n"
                  "wait 1ms\nppi write b 0xAA\nppi read a in 0xA0..0xAF"),
              scriptPassed);
    EXPECT_EQ(out.str(), "go\n0x55 01010101\n0xAA 10101010\n");
    EXPECT_EQ(waits, (std::vector<std::uint64_t>{1000}));
}

TEST_F(ShellScriptTest, QuitEndsTheRunThere)
{
    expect({{'w', 0x300, 0x01}});
    EXPECT_EQ(run("dio write 1\nquit\ndio write 2\n"), scriptPassed);
    EXPECT_EQ(run(""), scriptPassed);
}

}  // namespace
