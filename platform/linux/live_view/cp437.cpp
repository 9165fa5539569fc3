/*
 * Maps each code page 437 character code to the bytes of its glyph in UTF-8. All 256 are encoded
 * once, at compile time, into a table, so a lookup is an index and no conversion runs for each
 * cell drawn. cp437Glyph returns a view into that table, or, for the ASCII glyph set, the
 * placeholder for any glyph outside printable ASCII.
 */
#include "platform/linux/live_view/cp437.h"

#include <array>

namespace {

// The display adapter's character set: the control codes have glyphs too.
constexpr std::array<char32_t, 256> codePoints = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U' ',
};

// One glyph's encoded bytes: size says how many of the four are used, at most three here.
struct Utf8 {
    char bytes[4];
    std::uint8_t size;
};

// Every code point above is below 0x10000: one to three bytes.
constexpr Utf8 encode(char32_t c)
{
    if (c < 0x80) {
        // Aggregate initialization zeroes the unused bytes; the view built later reads only size
        // bytes, so no terminator is needed.
        return {{static_cast<char>(c)}, 1};
    }
    if (c < 0x800) {
        // Two bytes carry 11 bits: for example, 0x7FF gives 0xC0 | 0x1F = 0xDF, then 0x80 | 0x3F =
        // 0xBF.
        return {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))}, 2};
    }
    // Three bytes carry 16 bits. With every code point below 0x10000, c >> 12 fits in the lead
    // byte's four free bits.
    return {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
             static_cast<char>(0x80 | (c & 0x3F))},
            3};
}

constexpr std::array<Utf8, 256> encodeAll()
{
    std::array<Utf8, 256> glyphs{};
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        glyphs[i] = encode(codePoints[i]);
    }
    return glyphs;
}

// Being constexpr, the whole table is filled during compilation.
constexpr std::array<Utf8, 256> glyphs = encodeAll();

}  // namespace

std::string_view cp437Glyph(std::uint8_t code, GlyphSet set)
{
    // The test is on the code point, not the code: code 0x00, shown as a space, passes as a space.
    // Any code point below 0x20 or from 0x7F up becomes the placeholder.
    if (set == GlyphSet::ascii && (codePoints[code] >= 0x7F || codePoints[code] < 0x20)) {
        return {&asciiPlaceholder, 1};
    }
    // The view points into static storage, so it stays valid for the life of the program.
    return {glyphs[code].bytes, glyphs[code].size};
}
