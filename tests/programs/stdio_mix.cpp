#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>

// A bench program for the test that C's standard output and std::cout are
// one console: the same five lines and an unfinished last one, all through
// std::cout ("c++"), all through printf, puts and fwrite ("c"), or in turns
// ("mixed", a label by printf and its value by std::cout on one line). The
// bytes must be the same whichever way they went. "streams" calls every
// way to standard output and standard error in turn, a letter each.
int runStdioMix(int argc, char** argv, char**)
{
    const char* const way = argc > 1 ? argv[1] : "mixed";
    if (std::strcmp(way, "streams") == 0) {
        std::printf("a");
        std::cout << "b";
        std::fputs("c", stderr);
        std::cerr << "d";
        std::puts("e");
        std::cout << "f" << std::flush;
        std::printf("g\n");
        return write(STDOUT_FILENO, "h\n", 2) == 2 ? 0 : 1;
    }
    const bool c = std::strcmp(way, "c") == 0;
    const bool mixed = std::strcmp(way, "mixed") == 0;
    if (c) {
        std::printf("one %d\n", 1);
    } else if (mixed) {
        std::printf("one ");
        std::cout << 1 << '\n';
    } else {
        std::cout << "one " << 1 << '\n';
    }
    if (c) {
        std::puts("two");
    } else {
        std::cout << "two\n";
    }
    if (c || mixed) {
        std::puts("three");
        std::fwrite("four\n", 1, 5, stdout);
    } else {
        std::cout << "three\nfour\n";
    }
    if (c) {
        std::printf("%s", "five\n");
    } else {
        std::cout << "five" << std::endl;
    }
    // Left in printf's buffer when the program returns.
    if (c || mixed) {
        std::printf("end");
    } else {
        std::cout << "end";
    }
    return 0;
}
