#include "programs/board-shell/shell_text.h"

#include "text/escaped.h"
#include "text/number.h"

TextLine& TextLine::append(char c)
{
    if (length_ < capacity) {
        text_[length_++] = c;
        text_[length_] = '\0';
    }
    return *this;
}

TextLine& TextLine::append(const char* text)
{
    while (*text != '\0') {
        append(*text++);
    }
    return *this;
}

TextLine& TextLine::append(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        append(text[i]);
    }
    return *this;
}

TextLine& TextLine::appendEscaped(const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        char shown[4];
        append(shown, escapedByte(text[i], shown));
    }
    return *this;
}

TextLine& TextLine::appendHex(std::uint32_t value, int digits)
{
    char text[2 + 16];
    return append(text, static_cast<std::size_t>(writeHex(text, value, digits) - text));
}

TextLine& TextLine::appendDecimal(std::uint64_t value)
{
    char text[longestDecimal];
    return append(text, static_cast<std::size_t>(writeDecimal(text, value) - text));
}

TextLine& TextLine::appendBits(std::uint8_t byte)
{
    char text[8];
    return append(text, static_cast<std::size_t>(writeBits(text, byte) - text));
}

void TextLine::clear()
{
    length_ = 0;
    text_[0] = '\0';
}
