#include "text/escaped.h"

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
        constexpr char hexDigits[] = "0123456789ABCDEF";
        out[0] = '\\';
        out[1] = 'x';
        out[2] = hexDigits[value >> 4];
        out[3] = hexDigits[value & 0xF];
        return 4;
    }
    out[0] = byte;
    return 1;
}
