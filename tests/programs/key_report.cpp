#include <iostream>

#include "platform/runtime.h"

namespace {

void printHex(int byte)
{
    constexpr char digits[] = "0123456789abcdef";
    std::cout << "0x" << digits[(byte >> 4) & 0x0F] << digits[byte & 0x0F];
}

bool isLines(const char* word)
{
    const char lines[] = "lines";
    int i = 0;
    while (lines[i] != '\0' && word[i] == lines[i]) {
        ++i;
    }
    return lines[i] == '\0' && word[i] == '\0';
}

}  // namespace

// A bench program for the tests of the run-time's keys: prints its
// arguments, "ready", then each key read ("key 0x61") until the end of input
// or a 'q'; with the argument "lines", each line std::cin reads instead.
int runKeyReport(int argc, char** argv, char**)
{
    std::cout << "argc " << argc << std::endl;
    for (int i = 1; i < argc; ++i) {
        std::cout << "arg " << i << " '" << argv[i] << "'" << std::endl;
    }
    std::cout << "ready" << std::endl;
    if (argc > 1 && isLines(argv[1])) {
        char line[64];
        while (std::cin.getline(line, sizeof line)) {
            std::cout << "line '" << line << "'" << std::endl;
        }
    } else {
        for (int key = readKey(); key >= 0 && key != 'q'; key = readKey()) {
            std::cout << "key ";
            printHex(key);
            std::cout << std::endl;
        }
    }
    std::cout << "done" << std::endl;
    return 0;
}
