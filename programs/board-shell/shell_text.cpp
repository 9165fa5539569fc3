#include "programs/board-shell/shell_text.h"

#include "text/escaped.h"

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
    append("0x");
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        append("0123456789ABCDEF"[(value >> shift) & 0xF]);
    }
    return *this;
}

TextLine& TextLine::appendDecimal(std::uint64_t value)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        append(digits[--count]);
    }
    return *this;
}

TextLine& TextLine::appendBits(std::uint8_t byte)
{
    for (int bit = 7; bit >= 0; --bit) {
        append((byte >> bit) & 1 ? '1' : '0');
    }
    return *this;
}

void TextLine::clear()
{
    length_ = 0;
    text_[0] = '\0';
}

std::size_t textLength(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

bool sameText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
