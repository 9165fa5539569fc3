#include <iostream>

#include "platform/runtime.h"
#include "platform/typed_line.h"

namespace {

bool isSpace(int byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// One line as typed, shown on the console and edited, with its line feed.
int readEditedLine(char* line, int size)
{
    const int length = readTypedLine("", line, size - 1);
    if (length < 0) {
        return 0;
    }
    line[length] = '\n';
    return length + 1;
}

}  // namespace

namespace std {

istream cin;

void putDecimal(ostream& out, unsigned long long value, bool negative)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (negative) {
        out.put('-');
    }
    while (count > 0) {
        out.put(digits[--count]);
    }
}

int istream::peek()
{
    if (failed_) {
        return -1;
    }
    if (at_ == end_) {
        at_ = 0;
        end_ = readEditedLine(line_, sizeof line_);
        if (end_ == 0) {
            failed_ = true;
            return -1;
        }
    }
    return static_cast<unsigned char>(line_[at_]);
}

int istream::get()
{
    const int byte = peek();
    if (byte >= 0) {
        ++at_;
    }
    return byte;
}

istream& istream::getline(char* text, int count)
{
    int length = 0;
    for (int byte = get(); byte >= 0 && byte != '\n'; byte = get()) {
        if (length < count - 1) {
            text[length++] = static_cast<char>(byte);
        }
    }
    if (count > 0) {
        text[length] = '\0';
    }
    return *this;
}

void istream::skipSpace()
{
    while (isSpace(peek())) {
        ++at_;
    }
}

bool istream::readUnsigned(unsigned& value)
{
    unsigned result = 0;
    int digits = 0;
    for (int byte = peek(); byte >= '0' && byte <= '9'; byte = peek()) {
        const unsigned digit = static_cast<unsigned>(byte - '0');
        if (result > (~0u - digit) / 10) {
            failed_ = true;
            return false;
        }
        result = result * 10 + digit;
        ++digits;
        ++at_;
    }
    if (digits == 0) {
        failed_ = true;
        return false;
    }
    value = result;
    return true;
}

istream& istream::operator>>(unsigned& value)
{
    skipSpace();
    readUnsigned(value);
    return *this;
}

istream& istream::operator>>(int& value)
{
    skipSpace();
    const bool negative = peek() == '-';
    if (negative) {
        ++at_;
    }
    unsigned magnitude = 0;
    if (!readUnsigned(magnitude)) {
        return *this;
    }
    constexpr unsigned largest = 0x7FFFFFFFu;
    if (magnitude > largest + (negative ? 1u : 0u)) {
        failed_ = true;
        return *this;
    }
    value = negative ? static_cast<int>(0u - magnitude) : static_cast<int>(magnitude);
    return *this;
}

istream& istream::readWord(char* word, int size)
{
    skipSpace();
    int length = 0;
    for (int byte = peek(); byte >= 0 && !isSpace(byte); byte = peek()) {
        if (length < size - 1) {
            word[length++] = static_cast<char>(byte);
        }
        ++at_;
    }
    if (size > 0) {
        word[length] = '\0';
    }
    failed_ = failed_ || length == 0;
    return *this;
}

}  // namespace std
