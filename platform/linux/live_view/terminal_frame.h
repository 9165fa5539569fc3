#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_console.h"
#include "platform/linux/live_view/cp437.h"

// What the terminal shows of the 80x25 cells and of the status line below
// them, and the escape sequences that bring it up to date: only the cells
// that changed since the last frame, one cursor move per run of them.
class TerminalFrame {
public:
    static constexpr int statusRow = screenRows;  // the row below the cells

    TerminalFrame() { shownStatus_.reserve(screenColumns); }

    // The terminal's picture is lost (cleared, resized): draw everything.
    void forget();

    // How the glyphs go to the terminal; UTF-8 unless told.
    void useGlyphs(GlyphSet glyphs) { glyphs_ = glyphs; }

    // Appends what turns the terminal's picture into `cells` and `status`
    // (empty: no status line) to `out`; nothing when nothing changed.
    void draw(const std::uint16_t* cells, std::string_view status, std::string& out);

private:
    std::uint16_t shown_[screenCells] = {};
    bool known_ = false;
    std::string shownStatus_;
    int attribute_ = -1;  // in effect on the terminal; -1 when not known
    GlyphSet glyphs_ = GlyphSet::utf8;
};

// The terminal's select-graphic-rendition sequence for a text-mode
// attribute: low nibble foreground (bit 3 bright), bits 4-6 background.
// The blink bit is not shown.
void appendAttribute(std::string& out, std::uint8_t attribute);

// Cursor to a zero-based row and column.
void appendCursorMove(std::string& out, int row, int column);
