#pragma once

#include "platform/linux/live_view/cp437.h"

// What the terminal named by TERM can show: the live screen needs the
// alternate screen and cursor moves, which a dumb terminal (or one that
// names no type at all) lacks. False, after one line on stderr saying so,
// when the program's console output should come as plain text instead.
bool terminalShowsScreen(const char* program);

// The PC's glyphs as the locale's character set can show them: UTF-8, or
// plain ASCII with a placeholder for the rest.
GlyphSet localeGlyphs();
