#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cwchar>
#include <random>
#include <set>
#include <string>

#include "console/text_console.h"
#include "platform/linux/live_view/cp437.h"
#include "platform/linux/live_view/terminal_frame.h"
#include "tests/support/vt_screen.h"

namespace {

TEST(Cp437Glyph, ShowsThePcCharacterSetAsUtf8)
{
    struct Case {
        std::uint8_t code;
        const char* glyph;
    };
    const Case cases[] = {
        {0x00, " "},  {0x01, "☺"}, {0x07, "•"}, {0x0A, "◙"}, {0x1B, "←"}, {0x41, "A"}, {0x7F, "⌂"},
        {0x80, "Ç"},  {0x9E, "₧"}, {0xB0, "░"}, {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"},
        {0xFF, " "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437Glyph(c.code), c.glyph) << "code 0x" << std::hex << int{c.code};
    }
}

// Outside UTF-8: the printable ASCII glyphs as they are, one placeholder
// byte for every other, so a row keeps its 80 columns.
TEST(Cp437Glyph, AsciiShowsPrintableAsciiAndAPlaceholderForTheRest)
{
    for (int code = 0; code < 256; ++code) {
        const std::string_view glyph = cp437Glyph(static_cast<std::uint8_t>(code), GlyphSet::ascii);
        const std::string expected = code == 0x00 || code == 0xFF ? " "
                                     : code >= 0x20 && code < 0x7F ? std::string(1, static_cast<char>(code))
                                                                   : "?";
        EXPECT_EQ(glyph, expected) << "code 0x" << std::hex << code;
    }
}

// A glyph that took two columns, none, or two code points would shift the
// rest of its row on the terminal.
TEST(Cp437Glyph, EveryGlyphIsOneCharacterOneColumnWide)
{
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    std::set<std::string_view> distinct;
    for (int code = 0; code < 256; ++code) {
        const std::string_view glyph = cp437Glyph(static_cast<std::uint8_t>(code));
        std::mbstate_t state{};
        wchar_t wide = 0;
        const std::size_t used = std::mbrtowc(&wide, glyph.data(), glyph.size(), &state);
        EXPECT_EQ(used, glyph.size()) << "code " << code;
        EXPECT_EQ(wcwidth(wide), 1) << "code " << code;
        distinct.insert(glyph);
    }
    // 0x00, 0x20 and 0xFF share the space; every other code is its own.
    EXPECT_EQ(distinct.size(), 254u);
    std::setlocale(LC_CTYPE, "C");
}

TEST(TerminalAttribute, MapsTextModeColoursToTheTerminals)
{
    struct Case {
        std::uint8_t attribute;
        const char* sequence;
    };
    const Case cases[] = {
        {0x07, "\x1b[0;37;40m"},  // light grey on black: every cell the console writes
        {0x00, "\x1b[0;30;40m"},  // the cells before the first clear
        {0x0F, "\x1b[0;97;40m"},  // bright white
        {0x1E, "\x1b[0;93;44m"},  // yellow on blue
        {0x4A, "\x1b[0;92;41m"},  // light green on red
        {0x70, "\x1b[0;30;47m"},  // black on grey
        {0x8C, "\x1b[0;91;40m"},  // blink bit not shown
        {0x63, "\x1b[0;36;43m"},  // cyan on brown
    };
    for (const Case& c : cases) {
        std::string out;
        appendAttribute(out, c.attribute);
        EXPECT_EQ(out, c.sequence) << "attribute 0x" << std::hex << int{c.attribute};
    }
}

class TerminalFrameTest : public ::testing::Test {
protected:
    TerminalFrameTest()
    {
        for (auto& cell : cells) {
            cell = blankCell;
        }
    }

    // Draws one frame onto the model terminal and returns what was sent.
    std::string draw(std::string_view status = {})
    {
        std::string out;
        frame.draw(cells, status, out);
        terminal.feed(out);
        return out;
    }

    void expectTerminalShowsCells()
    {
        for (int i = 0; i < screenCells; ++i) {
            const int row = i / screenColumns;
            const int column = i % screenColumns;
            ASSERT_EQ(terminal.glyphAt(row, column), cp437Glyph(static_cast<std::uint8_t>(cells[i])))
                << "row " << row << " column " << column;
            std::string colour;
            appendAttribute(colour, static_cast<std::uint8_t>(cells[i] >> 8));
            ASSERT_EQ("\x1b[" + terminal.colourAt(row, column) + "m", colour) << "row " << row << " column " << column;
        }
    }

    std::uint16_t cells[screenCells];
    TerminalFrame frame;
    VtScreen terminal{screenColumns, screenRows + 1};
};

TEST_F(TerminalFrameTest, FirstFrameDrawsEveryCell)
{
    for (int code = 0; code < 256; ++code) {
        cells[code * 7] = static_cast<std::uint16_t>(cellAttribute | code);
    }
    cells[1999] = 0x1E41;
    draw();
    expectTerminalShowsCells();
    EXPECT_EQ(terminal.glyphsDrawn(), screenCells);
}

TEST_F(TerminalFrameTest, LaterFramesSendOnlyTheChangedCells)
{
    draw();

    EXPECT_EQ(draw(), "") << "nothing changed";

    cells[12 * screenColumns + 40] = cellAttribute | 'Z';
    EXPECT_EQ(draw(), "\x1b[13;41HZ");

    // A run on one row needs one cursor move; the last column ends a run.
    cells[100] = cellAttribute | 'a';
    cells[101] = cellAttribute | 'b';
    cells[159] = cellAttribute | 'c';
    cells[160] = cellAttribute | 'd';
    EXPECT_EQ(draw(), "\x1b[2;21Hab\x1b[2;80Hc\x1b[3;1Hd");
    expectTerminalShowsCells();
}

// Random changes, corners included, frame after frame: the terminal always
// ends up showing exactly the cells, glyph and colour.
TEST_F(TerminalFrameTest, TerminalFollowsTheCellsThroughManyFrames)
{
    std::mt19937 random(437);
    std::uniform_int_distribution<int> position(0, screenCells - 1);
    std::uniform_int_distribution<int> code(0, 255);
    std::uniform_int_distribution<int> rare(0, 9);
    const int corners[] = {0, 79, 80, 1919, 1920, 1999};
    draw();
    for (int round = 0; round < 200; ++round) {
        const int changes = rare(random) == 0 ? screenCells : rare(random) * 3;
        for (int i = 0; i < changes; ++i) {
            const int at = i < 6 && rare(random) < 3 ? corners[i] : position(random);
            const std::uint16_t attribute = rare(random) == 0 ? 0x1F00 : cellAttribute;
            cells[at] = static_cast<std::uint16_t>(attribute | code(random));
        }
        draw();
        expectTerminalShowsCells();
        if (HasFatalFailure()) {
            FAIL() << "round " << round;
        }
    }
}

TEST_F(TerminalFrameTest, ForgettingRedrawsEverything)
{
    draw("status");
    frame.forget();
    terminal.feed("\x1b[2J");
    draw("status");
    EXPECT_EQ(terminal.glyphsDrawn(), 2 * (screenCells + 6));
    expectTerminalShowsCells();
    EXPECT_EQ(terminal.rowText(TerminalFrame::statusRow).substr(0, 6), "status");
}

TEST_F(TerminalFrameTest, StatusLineIsDrawnBelowTheCellsWhenItChanges)
{
    draw();
    draw("port A in 0x41");
    EXPECT_EQ(terminal.rowText(TerminalFrame::statusRow), "port A in 0x41" + std::string(66, ' '));
    EXPECT_EQ(draw("port A in 0x41"), "");

    draw("short");
    EXPECT_EQ(terminal.rowText(TerminalFrame::statusRow), "short" + std::string(75, ' '));

    draw(std::string(100, 'x'));
    EXPECT_EQ(terminal.rowText(TerminalFrame::statusRow), std::string(80, 'x'));
    expectTerminalShowsCells();
}

}  // namespace
