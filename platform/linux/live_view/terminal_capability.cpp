/*
 * Reads the environment to decide whether the live screen can be drawn, and whether the PC's
 * glyphs go out as UTF-8 or as ASCII.
 */
#include "platform/linux/live_view/terminal_capability.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool terminalShowsScreen(const char* program)
{
    const char* type = std::getenv("TERM");
    // Unset, empty and "dumb" all fall through to the line on stderr.
    if (type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0) {
        return true;
    }
    std::fprintf(stderr, "%s: %s%s: no live screen; console output as with --console raw\n", program,
                 type == nullptr ? "TERM unset" : "TERM=", type == nullptr ? "" : type);
    return false;
}

GlyphSet localeGlyphs()
{
    // The locale the environment names, without making it the program's.
    const locale_t chosen = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (chosen == locale_t{}) {
        return GlyphSet::ascii;
    }
    // Only a codeset named exactly "UTF-8" picks UTF-8.
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, chosen), "UTF-8") == 0;
    freelocale(chosen);
    return utf8 ? GlyphSet::utf8 : GlyphSet::ascii;
}
