#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// One line of text built in place, so that a message costs no allocation
// that could fail. What does not fit is cut off; a message is never worth a
// failure of its own.
class TextLine {
public:
    static constexpr std::size_t capacity = 200;

    TextLine& append(char c);
    TextLine& append(const char* text);
    TextLine& append(const char* text, std::size_t length);
    // Control characters shown escaped (text/escaped.h): for file names and
    // words that came from outside.
    TextLine& appendEscaped(const char* text, std::size_t length);
    TextLine& appendEscaped(const char* text) { return appendEscaped(text, std::strlen(text)); }
    // "0x" and exactly `digits` upper-case hex digits.
    TextLine& appendHex(std::uint32_t value, int digits);
    TextLine& appendDecimal(std::uint64_t value);
    // Bit 7 first, as a pin row is read.
    TextLine& appendBits(std::uint8_t byte);

    const char* text() const { return text_; }
    std::size_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    void clear();

private:
    char text_[capacity + 1] = {};
    std::size_t length_ = 0;
};

