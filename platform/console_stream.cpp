#include "platform/console_stream.h"

#include <cstdio>
#include <iostream>
#include <streambuf>

#include "console/text_console.h"

namespace {

// No put area, so every character reaches overflow() the moment it is
// inserted; writeConsoleText does the text mode.
class ConsoleStreamBuf : public std::streambuf {
protected:
    int_type overflow(int_type ch) override
    {
        if (traits_type::eq_int_type(ch, traits_type::eof())) {
            return traits_type::not_eof(ch);
        }
        writeConsoleText(traits_type::to_char_type(ch));
        return ch;
    }

    int sync() override { return 0; }
};

}  // namespace

void bindStandardOutput(bool errorsToo)
{
    // Never destroyed: the library flushes std::cout after every static
    // object of ours is gone.
    static ConsoleStreamBuf* const console = new ConsoleStreamBuf;
    // C's standard output unbuffered as well, so printf and std::cout
    // reach the console in the order they were called, as glibc's
    // sync_with_stdio(true) keeps them for a plain Linux program.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::cout.rdbuf(console);
    // The stream would swallow what ends the run from within a write (a
    // stop signal, output lost) and go on silently; let it through.
    std::cout.exceptions(std::ios::badbit);
    if (errorsToo) {
        std::cerr.rdbuf(console);
        std::cerr.exceptions(std::ios::badbit);
    }
}
