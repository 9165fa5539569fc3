#pragma once

#include <string>
#include <string_view>
#include <vector>

// Just enough of a VT100-style terminal to replay what the display sends:
// cursor moves, clears, colours, CAN, the alternate screen and cursor
// modes, UTF-8 glyphs. Line wrap is off, as the display sets it: a glyph at
// the last column leaves the cursor there. Sequences may arrive in pieces.
class VtScreen {
public:
    VtScreen(int columns, int rows);

    void feed(std::string_view bytes);

    const std::string& glyphAt(int row, int column) const { return cell(row, column).glyph; }
    // The parameters of the last colour sequence before the glyph was drawn.
    const std::string& colourAt(int row, int column) const { return cell(row, column).colour; }
    std::string rowText(int row) const;

    bool alternateScreen() const { return alternate_; }
    bool cursorVisible() const { return cursorVisible_; }
    int glyphsDrawn() const { return glyphsDrawn_; }

private:
    struct Cell {
        std::string glyph = " ";
        std::string colour;
    };
    enum class State { ground, escape, csi, utf8 };

    Cell& cell(int row, int column) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    const Cell& cell(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    void clear();
    void put(const std::string& glyph);
    void control(char final);

    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    int row_ = 0;
    int column_ = 0;
    std::string colour_;
    bool alternate_ = false;
    bool cursorVisible_ = true;
    int glyphsDrawn_ = 0;
    State state_ = State::ground;
    std::string sequence_;
    int utf8Left_ = 0;
};
