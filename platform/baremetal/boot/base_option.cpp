#include "platform/baremetal/boot/base_option.h"

#include <cstdint>
#include <string_view>

#include "console/text_console.h"
#include "platform/bench_program.h"
#include "platform/board_offset.h"
#include "text/escaped.h"

namespace {

constexpr char prefix[] = "base=";
constexpr int prefixLength = sizeof prefix - 1;

// In either case: BASE=0x280 moves the board as base=0x280 does, rather
// than reach the program as an argument while the board stays at 0x300.
bool startsWithPrefix(const char* word)
{
    for (int i = 0; i < prefixLength; ++i) {
        const char lower = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (lower != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The C library has not started: its strlen is not chosen yet.
std::string_view valueOf(const char* word)
{
    const char* end = word + prefixLength;
    while (*end != '\0') {
        ++end;
    }
    return {word + prefixLength, static_cast<std::size_t>(end - word - prefixLength)};
}

void say(const char* text)
{
    writeConsoleText(text);
}

// The boot line's word as typed, a control character shown escaped.
void sayEscaped(const char* text)
{
    for (; *text != '\0'; ++text) {
        char shown[4];
        std::uint32_t written = 0;
        writeConsole(shown, static_cast<std::uint32_t>(escapedByte(*text, shown)), &written);
    }
}

}  // namespace

int takeBaseOption(int argc, char** argv)
{
    int kept = 0;
    std::uint16_t base = boardBase::standard;
    // argv[0] is the image's path; the last base= given counts. After
    // "--" the words are the program's (takeBoardWords drops the "--").
    bool programsOnly = false;
    for (int i = 0; i < argc; ++i) {
        programsOnly = programsOnly || (i > 0 && std::string_view(argv[i]) == "--");
        if (i == 0 || programsOnly || !startsWithPrefix(argv[i])) {
            argv[kept++] = argv[i];
        } else if (const char* why = boardBase::refusal(valueOf(argv[i]), base)) {
            say(benchProgram.name);
            say(": ");
            sayEscaped(argv[i]);
            say(" is not a board base: ");
            say(why);
            say("; the program does not start\n");
            return -1;
        }
    }
    argv[kept] = nullptr;
    useBoardBase(base);
    return kept;
}
