/*
 * Checks the console's screen writer and its choice of output sink against a fake machine defined
 * in this file. FakeHost holds the 80x25 cells and counts every screen query and host-channel
 * probe; queryTextScreen and callHostChannel, at the end of the file, answer the console from it.
 * startConsole must run first in each test: it resets the host and the console's globals, so each
 * case begins with no sink chosen and no screen found. Cells the console never wrote keep 0xDEAD,
 * and expectScreen reports them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/console_host.h"
#include "console/text_console.h"

namespace {

// The machine the console runs on, as this test binary answers for it.
struct FakeHost {
    // Decides whether queryTextScreen hands out the cells or nullptr.
    bool hasScreen = true;
    // Decides whether the probe answers attached; any putChar sent while this is false fails the
    // test.
    bool hostAttached = false;
    // Index is row * 80 + column, with the glyph in the low byte and the attribute in the high
    // byte.
    std::array<std::uint16_t, screenCells> cells{};
    int screenQueries = 0;
    int probes = 0;
    std::vector<std::int32_t> hostBytes;
    // When set, callHostChannel records the value it points to for each byte, which shows when
    // writeConsole stored its count.
    const std::uint32_t* watchedCount = nullptr;
    std::vector<std::uint32_t> countSeen;
} host;

using Cells = std::vector<std::pair<int, std::uint16_t>>;

void startConsole(bool hasScreen, bool hostAttached)
{
    // Replaces the whole global host, counts included, before the two flags are set.
    host = FakeHost{};
    host.hasScreen = hasScreen;
    host.hostAttached = hostAttached;
    host.cells.fill(0xDEAD);  // whatever the display held before
    // Back to automatic, with no screen and the cursor at cell 0, so the first output chooses the
    // sink anew.
    consoleSink = ConsoleSink::automatic;
    screenAddress = nullptr;
    cursorPos = 0;
}

void put(const std::string& bytes)
{
    // One putConsoleChar per byte, NUL included, since std::string carries it.
    for (char b : bytes) {
        putConsoleChar(b);
    }
}

// Every cell blank except the listed ones.
void expectScreen(const Cells& marked)
{
    // Starts all blankCell, so a case lists only the cells that differ; if an index appears twice,
    // the last value wins.
    std::array<std::uint16_t, screenCells> expected;
    expected.fill(blankCell);
    for (const auto& [cell, value] : marked) {
        expected[cell] = value;
    }
    for (int i = 0; i < screenCells; ++i) {
        EXPECT_EQ(host.cells[i], expected[i]) << "cell " << i << " (row " << i / 80 << ", column " << i % 80 << ")";
    }
}

std::uint16_t glyph(unsigned char c)
{
    // 0x07 in the high byte is the attribute of every cell the writer writes.
    return static_cast<std::uint16_t>(0x0700 | c);
}

Cells row(int r, unsigned char c)
{
    Cells cells;
    for (int column = 0; column < screenColumns; ++column) {
        cells.emplace_back(r * screenColumns + column, glyph(c));
    }
    return cells;
}

// a is taken by value, so joining two lists leaves both arguments untouched.
Cells operator+(Cells a, const Cells& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct WriterCase {
    const char* name;
    std::int32_t start;  // cursorPos before the bytes
    Cells before;        // marked cells on the cleared screen before the bytes
    std::string bytes;
    Cells after;
    std::int32_t cursor;
};

TEST(ScreenWriter, ControlBytesAndCharacters)
{
    const std::string fullRow(80, 'A');
    // A cursor of 2000 sits past the last cell, and nothing scrolls until the next byte. Tab at
    // 2000 first scrolls, moving the M at cell 80 to cell 0 and the cursor to 1920, then pads to
    // column 8, ending at 1928. A full row at 400 ends at 480, and the line feed then moves to
    // 560, which leaves row 6 empty.
    const WriterCase cases[] = {
        {"backspace at 0 changes nothing", 0, {}, "\b", {}, 0},
        {"backspace after AB blanks B", 0, {}, "AB\b", {{0, glyph('A')}}, 1},
        {"backspace at column 0 of row 3 reaches column 79 of row 2", 240, {{239, glyph('X')}, {240, glyph('Y')}},
         "\b", {{240, glyph('Y')}}, 239},
        {"backspace at 2000 blanks the last cell without scrolling", 2000, {{1999, glyph('Z')}, {0, glyph('T')}},
         "\b", {{0, glyph('T')}}, 1999},
        {"tab at column 78 writes two spaces and wraps", 78, {{78, glyph('Z')}, {79, glyph('Z')}}, "\t", {}, 80},
        {"tab at column 8 writes eight spaces", 8, {{15, glyph('Z')}, {16, glyph('K')}}, "\t", {{16, glyph('K')}},
         16},
        {"tab at column 3 stops at 8", 3, {}, "\tQ", {{8, glyph('Q')}}, 9},
        {"tab on the last cell fills it and stops at 2000", 1999, {{1999, glyph('Z')}}, "\t", {}, 2000},
        {"tab at 2000 scrolls, then pads to the tab stop", 2000, {{80, glyph('M')}}, "\t", {{0, glyph('M')}}, 1928},
        {"line feed mid row is also a carriage return", 165, {}, "\nQ", {{240, glyph('Q')}}, 241},
        {"line feed at row 24 scrolls up one row", 1930, {{80, glyph('M')}, {1920, glyph('L')}, {0, glyph('G')}},
         "\n", {{0, glyph('M')}, {1840, glyph('L')}}, 1920},
        {"full row then line feed leaves the next row empty", 400, {}, fullRow + "\n", row(5, 'A'), 560},
        {"full last row then line feed scrolls once", 1920, {}, fullRow + "\n", row(23, 'A'), 1920},
        {"carriage return goes to column 0", 165, {}, "\rQ", {{160, glyph('Q')}}, 161},
        {"carriage return at 2000 stays; the next character scrolls", 2000, {{80, glyph('M')}}, "\rQ",
         {{0, glyph('M')}, {1920, glyph('Q')}}, 1921},
        {"form feed mid output blanks everything", 0, {{1999, glyph('Z')}}, "AB\fC", {{0, glyph('C')}}, 1},
        {"0x00, 0x07, 0x0B, 0x7F, 0x80, 0xFF are glyphs", 0, {}, std::string("\x00\x07\x0b\x7f\x80\xff", 6),
         {{0, 0x0700}, {1, 0x0707}, {2, 0x070B}, {3, 0x077F}, {4, 0x0780}, {5, 0x07FF}}, 6},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        startConsole(true, false);
        // The screen is chosen outright, then the form feed clears away the 0xDEAD fill and puts
        // the cursor back at 0, before the case's own marks and start cursor go in.
        ASSERT_EQ(selectConsoleOutput(ConsoleSink::screen), ConsoleSink::screen);
        put("\f");
        for (const auto& [cell, value] : c.before) {
            host.cells[cell] = value;
        }
        cursorPos = c.start;
        put(c.bytes);
        expectScreen(c.after);
        EXPECT_EQ(cursorPos, c.cursor);
    }
}

TEST(ScreenWriter, The2001stCharacterAfterAClearScrollsAndLandsAt1920)
{
    // The automatic choice finds the screen and clears it. 2000 A's fill all 25 rows and leave the
    // cursor at 2000 without scrolling. The B then scrolls once, so rows 0 to 23 hold A and row 24
    // holds only the B at 1920.
    startConsole(true, false);
    put(std::string(2000, 'A'));
    EXPECT_EQ(cursorPos, 2000);
    put("B");
    Cells cells;
    for (int r = 0; r < 24; ++r) {
        cells = cells + row(r, 'A');
    }
    cells.emplace_back(1920, glyph('B'));
    expectScreen(cells);
    EXPECT_EQ(cursorPos, 1921);
}

TEST(ConsoleSelection, ScreenIsClearedBeforeTheFirstByte)
{
    startConsole(true, true);
    // The carriage return goes to column 0 and the line feed to cell 80, where the A lands.
    put("START:\r\nA");
    expectScreen({{0, glyph('S')}, {1, glyph('T')}, {2, glyph('A')}, {3, glyph('R')}, {4, glyph('T')},
                  {5, glyph(':')}, {80, glyph('A')}});
    EXPECT_EQ(consoleSink, ConsoleSink::screen);
    // One query found the screen, so the host channel was never probed and received no bytes.
    EXPECT_EQ(host.screenQueries, 1);
    EXPECT_EQ(host.probes, 0);
    EXPECT_TRUE(host.hostBytes.empty());
}

TEST(ConsoleSelection, WithoutScreenTheHostChannelGetsEveryByteSignExtended)
{
    startConsole(false, true);
    // 0x80 and 0xFF reach the host as -128 and -1, because each byte is passed as a sign-extended
    // int32.
    put(std::string("S\x80\xff\n", 4));
    EXPECT_EQ(consoleSink, ConsoleSink::hostChannel);
    EXPECT_EQ(host.hostBytes, (std::vector<std::int32_t>{'S', -128, -1, '\n'}));
    for (std::uint16_t cell : host.cells) {
        ASSERT_EQ(cell, 0xDEAD);
    }
}

TEST(ConsoleSelection, WithNeitherEveryByteIsDropped)
{
    startConsole(false, false);
    std::uint32_t written = 0;
    // With neither sink, the bytes are dropped, yet the call succeeds and reports all 6 as
    // written.
    EXPECT_TRUE(writeConsole("START:", 6, &written));
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(consoleSink, ConsoleSink::discard);
    EXPECT_TRUE(host.hostBytes.empty());
}

TEST(ConsoleSelection, PlatformCodeMayAskForEachMode)
{
    struct Case {
        const char* name;
        bool hasScreen, hostAttached;
        std::int32_t mode;  // as platform code passes it
        ConsoleSink chosen;
        bool probed;  // whether the host channel was asked at all
    } const cases[] = {
        {"discard", true, true, 1, ConsoleSink::discard, false},
        {"screen", true, true, 2, ConsoleSink::screen, false},
        {"screen without one", false, true, 2, ConsoleSink::discard, false},
        {"host channel", true, true, 3, ConsoleSink::hostChannel, true},
        {"host channel without one", true, false, 3, ConsoleSink::discard, true},
        {"out of range is automatic", true, true, 7, ConsoleSink::screen, false},
        {"negative is automatic", false, true, -1, ConsoleSink::hostChannel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startConsole(c.hasScreen, c.hostAttached);
        // ConsoleSink{c.mode} passes the raw number: 1 is discard, 2 screen, 3 host channel, and 7
        // or -1 fall back to automatic. Automatic picks the screen when there is one and probes
        // the host only otherwise. Asking for a screen that is missing gives discard without a
        // probe; asking for an unattached host probes and then gives discard.
        EXPECT_EQ(selectConsoleOutput(ConsoleSink{c.mode}), c.chosen);
        EXPECT_EQ(consoleSink, c.chosen);
        EXPECT_EQ(host.probes > 0, c.probed);
    }
}

TEST(ConsoleSelection, TheScreenIsAskedForOnlyUntilFoundAndTheChoiceHolds)
{
    startConsole(true, false);
    put("A");
    put("B");
    EXPECT_EQ(selectConsoleOutput(ConsoleSink::screen), ConsoleSink::screen);
    // The screen was found at the first put; neither the second put nor the explicit choice asked
    // for it again.
    EXPECT_EQ(host.screenQueries, 1);
    // Put back by platform code, the screen writer carries on where it was.
    EXPECT_EQ(selectConsoleOutput(ConsoleSink::discard), ConsoleSink::discard);
    // Under discard C is dropped and the cursor stays at 2, so D lands at cell 2.
    put("C");
    selectConsoleOutput(ConsoleSink::screen);
    put("D");
    expectScreen({{0, glyph('A')}, {1, glyph('B')}, {2, glyph('D')}});
}

TEST(WriteConsole, StoresTheCountFirstThenHandsOnEveryByteInOrder)
{
    startConsole(false, true);
    std::uint32_t written = 0;
    host.watchedCount = &written;
    // watchedCount points at written, so each byte records the count as it was when that byte went
    // out.
    EXPECT_TRUE(writeConsole("\r\nAB", 4, &written));
    EXPECT_EQ(host.hostBytes, (std::vector<std::int32_t>{'\r', '\n', 'A', 'B'}));
    // All four bytes saw 4, so the count was stored before the first byte was handed on.
    EXPECT_EQ(host.countSeen, (std::vector<std::uint32_t>{4, 4, 4, 4}));
    // A zero-length write succeeds and sets the count to 0.
    EXPECT_TRUE(writeConsole("", 0, &written));
    EXPECT_EQ(written, 0u);
}

}  // namespace

// Defined outside the anonymous namespace, so these are the functions the console calls. This one
// counts each call and returns nullptr when the fake machine has no screen.
std::uint16_t* queryTextScreen()
{
    ++host.screenQueries;
    return host.hasScreen ? host.cells.data() : nullptr;
}

std::int32_t callHostChannel(std::int32_t function, std::int32_t arg1, std::int32_t arg2)
{
    // Every call must pass 0 as its third argument, and a probe must also pass 0 as its first.
    EXPECT_EQ(arg2, 0);
    if (function == hostChannel::probe) {
        EXPECT_EQ(arg1, 0);
        ++host.probes;
        return host.hostAttached ? hostChannel::attached : 0;
    }
    // Anything but a probe must be putChar, sent only to a host that answered attached; arg1
    // carries the byte.
    EXPECT_EQ(function, hostChannel::putChar);
    EXPECT_TRUE(host.hostAttached) << "a byte sent to a host channel that never answered";
    host.hostBytes.push_back(arg1);
    // Samples the count writeConsole was given at the moment this byte arrives.
    if (host.watchedCount != nullptr) {
        host.countSeen.push_back(*host.watchedCount);
    }
    return 0;
}
