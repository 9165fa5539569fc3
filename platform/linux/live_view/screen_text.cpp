/*
 * Turns the 80x25 cells into plain text lines. Blank rows at the bottom are dropped, and each
 * remaining row loses its blank cells at the end. Every other character byte goes through
 * cp437Glyph in the chosen glyph set, and each row ends in a newline.
 */
#include "platform/linux/live_view/screen_text.h"

#include "console/text_console.h"
#include "platform/linux/live_view/cp437.h"

namespace {

// Only the low, character byte decides, so a space on a coloured background still counts as blank.
bool blank(std::uint16_t cell)
{
    const auto code = static_cast<std::uint8_t>(cell & 0xFF);
    return code == ' ' || code == 0x00 || code == 0xFF;
}

}  // namespace

std::string screenText(const std::uint16_t* cells, GlyphSet glyphs)
{
    int rows = screenRows;
    auto rowBlank = [&](int row) {
        for (int column = 0; column < screenColumns; ++column) {
            if (!blank(cells[row * screenColumns + column])) {
                return false;
            }
        }
        return true;
    };
    // An all-blank screen gives an empty string.
    while (rows > 0 && rowBlank(rows - 1)) {
        --rows;
    }
    std::string text;
    for (int row = 0; row < rows; ++row) {
        int end = screenColumns;
        while (end > 0 && blank(cells[row * screenColumns + end - 1])) {
            --end;
        }
        for (int column = 0; column < end; ++column) {
            text += cp437Glyph(static_cast<std::uint8_t>(cells[row * screenColumns + column] & 0xFF), glyphs);
        }
        text += '\n';
    }
    return text;
}
