#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

// Runs many of GCC's own libstdc++ tests in one program, each test's main
// renamed and listed by the table the harness (conformance.py) generates
// and links in. argv[1] names the first test to run, argv[2] how many (all
// the rest by default); a line before and after each says which ran and
// what its main returned, so a test that ends the whole program (abort, a
// fault) is found and the next run starts after it. Each test starts with
// the handlers a fresh program has, whatever the one before it set. Linked with no table (the image built with the rest), there is
// nothing to run.

extern "C" {
[[gnu::weak]] extern const int conformanceTestCount;
[[gnu::weak]] int conformanceRunTest(int index, int argc, char** argv);
}

namespace {

// Written past the streams, whose state a test may have changed.
void mark(const char* what, int index, int status, bool withStatus)
{
    char line[64] = "\n@@ ";
    char* end = line + std::strlen(line);
    const std::size_t length = std::strlen(what);
    std::memcpy(end, what, length);
    end += length;
    *end++ = ' ';
    end = std::to_chars(end, line + sizeof line - 16, index).ptr;
    if (withStatus) {
        *end++ = ' ';
        end = std::to_chars(end, line + sizeof line - 2, status).ptr;
    }
    *end++ = '\n';
    const char* at = line;
    while (at != end) {
        const ssize_t written = write(STDOUT_FILENO, at, static_cast<std::size_t>(end - at));
        if (written <= 0) {
            return;
        }
        at += written;
    }
}

void flushStreams()
{
    try {
        std::cout.flush();
    } catch (...) {
    }
    std::fflush(stdout);
}

}  // namespace

int runConformanceBundle(int argc, char** argv, char**)
{
    const int count = &conformanceTestCount != nullptr ? conformanceTestCount : 0;
    int first = 0;
    if (argc > 1) {
        std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), first);
    }
    int end = count;
    if (argc > 2) {
        int wanted = 0;
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), wanted);
        end = first + wanted < count ? first + wanted : count;
    }
    const std::terminate_handler terminate = std::get_terminate();
    for (int index = first; index < end; ++index) {
        std::set_terminate(terminate);
        std::set_new_handler(nullptr);
        mark("begin", index, 0, false);
        char name[] = "test";
        char* arguments[] = {name, nullptr};
        const int status = conformanceRunTest(index, 1, arguments);
        flushStreams();
        mark("end", index, status, true);
    }
    mark("done", end, 0, false);
    return 0;
}
