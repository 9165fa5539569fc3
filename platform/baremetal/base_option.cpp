#include "platform/baremetal/base_option.h"

#include <cstdint>

#include "console/text_console.h"
#include "platform/bench_program.h"
#include "platform/board_base.h"
#include "text/escaped.h"

namespace {

constexpr char prefix[] = "base=";
constexpr int prefixLength = sizeof prefix - 1;

bool startsWithPrefix(const char* word)
{
    for (int i = 0; i < prefixLength; ++i) {
        if (word[i] != prefix[i]) {
            return false;
        }
    }
    return true;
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
    // argv[0] is the image's path; the last base= given counts.
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || !startsWithPrefix(argv[i])) {
            argv[kept++] = argv[i];
        } else if (!boardBase::parse(argv[i] + prefixLength, base)) {
            say(benchProgram.name);
            say(": ");
            sayEscaped(argv[i]);
            say(" is not a board base: ");
            say(boardBase::rule);
            say("; the program does not start\n");
            return -1;
        }
    }
    argv[kept] = nullptr;
    useBoardBase(base);
    return kept;
}
