#pragma once

#include <cstdint>

// The text console behind standard output: an 80x25 cell screen writer, a
// host channel, or nothing, chosen when the first byte arrives.

inline constexpr std::int32_t screenColumns = 80;
inline constexpr std::int32_t screenRows = 25;
inline constexpr std::int32_t screenCells = screenColumns * screenRows;
inline constexpr std::uint16_t cellAttribute = 0x0700;  // light grey on black
inline constexpr std::uint16_t blankCell = cellAttribute | ' ';

// Where the console's bytes go, and the modes platform code asks for by the
// same values. automatic, the state at start-up, leaves the choice to the
// first byte: the screen if there is one, else the host channel if a host
// is attached, else nothing.
enum class ConsoleSink : std::int32_t { automatic = 0, discard = 1, screen = 2, hostChannel = 3 };

// Module state; lives for the whole run.
extern ConsoleSink consoleSink;
extern std::uint16_t* screenAddress;
extern std::int32_t cursorPos;

// Stores count into *written, hands every byte to the sink, reports success.
bool writeConsole(const char* buffer, std::uint32_t count, std::uint32_t* written);

// Standard output in text mode, on every host: a line feed goes as carriage
// return and line feed in one call, every other byte alone.
inline void writeConsoleText(char c)
{
    std::uint32_t written = 0;
    if (c == '\n') {
        writeConsole("\r\n", 2, &written);
    } else {
        writeConsole(&c, 1, &written);
    }
}
inline void writeConsoleText(const char* text)
{
    for (; *text != '\0'; ++text) {
        writeConsoleText(*text);
    }
}
void putConsoleChar(char byte);
// Chooses the sink for mode now (a value outside the four is automatic) and
// returns the one chosen, never automatic: a sink that is not there falls
// back to discard.
ConsoleSink selectConsoleOutput(ConsoleSink mode);
