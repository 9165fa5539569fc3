#include "platform/baremetal/program_end.h"

#include <charconv>

#include "console/text_console.h"
#include "platform/bench_program.h"

void haltForever()
{
    for (;;) {
        asm volatile("cli; hlt");
    }
}

void endProgram(int status)
{
    char number[12];
    const auto end = std::to_chars(number, number + sizeof number, status).ptr;
    for (const char* at = benchProgram.name; *at != '\0'; ++at) {
        writeConsoleText(*at);
    }
    for (const char c : ": exit status ") {
        if (c != '\0') {
            writeConsoleText(c);
        }
    }
    for (const char* at = number; at != end; ++at) {
        writeConsoleText(*at);
    }
    writeConsoleText('\n');
    haltForever();
}
