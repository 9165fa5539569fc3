#include "text/escaped.h"

#include "text/number.h"

std::size_t escapedByte(char byte, char (&out)[4])
{
    const auto value = static_cast<unsigned char>(byte);
    const char named = byte == '\t' ? 't' : byte == '\n' ? 'n' : byte == '\r' ? 'r' : '\0';
    if (named != '\0') {
        out[0] = '\\';
        out[1] = named;
        return 2;
    }
    if (value < 0x20 || value == 0x7F) {
        out[0] = '\\';
        out[1] = 'x';
        writeHexDigits(out + 2, value, 2);
        return 4;
    }
    out[0] = byte;
    return 1;
}

std::string escapedText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        char spelled[4];
        out.append(spelled, escapedByte(c, spelled));
    }
    return out;
}

std::string quotedText(std::string_view text)
{
    return "'" + escapedText(text) + "'";
}
