#include "platform/linux/live_view/terminal_frame.h"

#include "platform/linux/live_view/cp437.h"
#include "text/number.h"

namespace {

// Every number of an escape sequence is 0 or more.
void appendNumber(std::string& out, int number)
{
    char digits[longestDecimal];
    out.append(digits, writeDecimal(digits, static_cast<std::uint64_t>(number)));
}

// The adapter numbers its colours blue=1, green=2, red=4; the terminal
// numbers them red=1, green=2, blue=4.
int terminalColour(int adapterColour)
{
    return ((adapterColour & 1) << 2) | (adapterColour & 2) | ((adapterColour & 4) >> 2);
}

}  // namespace

void appendAttribute(std::string& out, std::uint8_t attribute)
{
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    out += "\x1b[0;";
    appendNumber(out, ((foreground & 8) != 0 ? 90 : 30) + terminalColour(foreground & 7));
    out += ';';
    appendNumber(out, 40 + terminalColour(background));
    out += 'm';
}

void appendCursorMove(std::string& out, int row, int column)
{
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
}

void TerminalFrame::forget()
{
    known_ = false;
    shownStatus_.clear();
    attribute_ = -1;
}

void TerminalFrame::draw(const std::uint16_t* cells, std::string_view status, std::string& out)
{
    // Where the terminal's cursor stands, as a cell index; -1 after the last
    // column, where terminals differ on whether it wraps.
    int cursor = -1;
    for (int i = 0; i < screenCells; ++i) {
        const std::uint16_t cell = cells[i];
        if (known_ && shown_[i] == cell) {
            continue;
        }
        if (cursor != i) {
            appendCursorMove(out, i / screenColumns, i % screenColumns);
        }
        const int attribute = cell >> 8;
        if (attribute != attribute_) {
            appendAttribute(out, static_cast<std::uint8_t>(attribute));
            attribute_ = attribute;
        }
        out += cp437Glyph(static_cast<std::uint8_t>(cell & 0xFF), glyphs_);
        shown_[i] = cell;
        cursor = i % screenColumns == screenColumns - 1 ? -1 : i + 1;
    }
    known_ = true;

    status = status.substr(0, screenColumns);
    if (status != shownStatus_) {
        appendCursorMove(out, statusRow, 0);
        out += "\x1b[0m";
        attribute_ = -1;
        out += status;
        if (status.size() < screenColumns) {
            // What is left of a longer line before. At the last column the
            // cursor stays on the glyph just drawn, so not there.
            out += "\x1b[K";
        }
        shownStatus_.assign(status);
    }
}
