#include "tests/support/vt_screen.h"

#include <cstdlib>
#include <stdexcept>

VtScreen::VtScreen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows))
{
}

void VtScreen::clear()
{
    for (Cell& c : cells_) {
        c = Cell{};
    }
}

void VtScreen::put(const std::string& glyph)
{
    if (row_ < rows_ && column_ < columns_) {
        cell(row_, column_) = Cell{glyph, colour_};
    }
    ++glyphsDrawn_;
    if (column_ < columns_ - 1) {
        ++column_;
    }
}

void VtScreen::control(char final)
{
    const bool isPrivate = !sequence_.empty() && sequence_[0] == '?';
    const std::string params = isPrivate ? sequence_.substr(1) : sequence_;
    if (isPrivate && (final == 'h' || final == 'l')) {
        const bool on = final == 'h';
        if (params == "1049") {
            alternate_ = on;
        } else if (params == "25") {
            cursorVisible_ = on;
        } else if (params != "7") {
            throw std::runtime_error("unexpected private mode " + params);
        }
        return;
    }
    switch (final) {
    case 'H': {
        int row = 1;
        int column = 1;
        if (!params.empty()) {
            const auto semicolon = params.find(';');
            row = std::atoi(params.substr(0, semicolon).c_str());
            column = semicolon == std::string::npos ? 1 : std::atoi(params.substr(semicolon + 1).c_str());
        }
        row_ = row - 1;
        column_ = column - 1;
        if (row_ < 0 || row_ >= rows_ || column_ < 0 || column_ >= columns_) {
            throw std::runtime_error("cursor moved off the screen to " + params);
        }
        break;
    }
    case 'J':
        if (params != "2") {
            throw std::runtime_error("unexpected erase " + params);
        }
        clear();
        break;
    case 'K':
        for (int c = column_; c < columns_; ++c) {
            cell(row_, c) = Cell{" ", colour_};
        }
        break;
    case 'm':
        colour_ = params;
        break;
    default:
        throw std::runtime_error(std::string("unexpected control sequence ending in ") + final);
    }
}

void VtScreen::feed(std::string_view bytes)
{
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == 0x18) {  // CAN: whatever sequence was open is dropped
            state_ = State::ground;
            sequence_.clear();
            continue;
        }
        switch (state_) {
        case State::ground:
            if (byte == 0x1B) {
                state_ = State::escape;
            } else if (byte >= 0xC0) {
                sequence_.assign(1, ch);
                utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
                state_ = State::utf8;
            } else if (byte < 0x20 || byte >= 0x7F) {
                throw std::runtime_error("raw control or stray byte " + std::to_string(byte));
            } else {
                put(std::string(1, ch));
            }
            break;
        case State::escape:
            if (ch != '[') {
                throw std::runtime_error("unexpected escape " + std::string(1, ch));
            }
            sequence_.clear();
            state_ = State::csi;
            break;
        case State::csi:
            if (byte >= 0x40 && byte <= 0x7E) {
                state_ = State::ground;
                control(ch);
                sequence_.clear();
            } else {
                sequence_ += ch;
            }
            break;
        case State::utf8:
            sequence_ += ch;
            if (--utf8Left_ == 0) {
                state_ = State::ground;
                put(sequence_);
                sequence_.clear();
            }
            break;
        }
    }
}

std::string VtScreen::rowText(int row) const
{
    std::string text;
    for (int c = 0; c < columns_; ++c) {
        text += glyphAt(row, c);
    }
    return text;
}
