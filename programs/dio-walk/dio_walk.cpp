#include <cstdint>
#include <iostream>
#include <string_view>

#include "board/digital_port.h"
#include "board/ports.h"
#include "platform/runtime.h"
#include "text/escaped.h"
#include "text/number.h"

namespace {

constexpr std::uint32_t defaultStepMs = 100;
constexpr std::uint32_t maxStepMs = 60000;
constexpr int steps = 16;

// Steps 0-7 set one bit, from bit 0 up; steps 8-15 clear one.
std::uint8_t walkPattern(int step)
{
    const auto one = static_cast<std::uint8_t>(1u << (step % 8));
    return step < 8 ? one : static_cast<std::uint8_t>(~one);
}

// "0x5A 01011010"
void printByte(std::uint8_t byte)
{
    char text[13];
    char* end = writeHex(text, byte, 2);
    *end++ = ' ';
    end = writeBits(end, byte);
    std::cout.write(text, end - text);
}

// "100.001 ms"
void printMilliseconds(std::uint64_t microseconds)
{
    char fraction[3];
    std::cout << static_cast<unsigned long long>(microseconds / 1000) << '.';
    std::cout.write(fraction, writeDecimal(fraction, microseconds % 1000, 3) - fraction) << " ms";
}

}  // namespace

// Walks a single 1 and then a single 0 across the digital register's eight
// outputs, one step every N ms (argv[1], default 100), and reads the inputs
// after each step: with a loopback cable from outputs to inputs every step
// reads back what was written. Prints one line a step and a summary;
// returns 0 when every step matched, 1 otherwise, 2 on a bad argument.
int runDioWalk(int argc, char** argv, char**)
{
    std::uint32_t stepMs = defaultStepMs;
    if (argc > 2) {
        std::cout << "dio-walk: one argument at most: the step interval in ms" << std::endl;
        return 2;
    }
    if (argc == 2 && !parseNumberIn(std::string_view(argv[1]), 1, maxStepMs, stepMs)) {
        std::cout << "dio-walk: " << quotedText(argv[1]) << " is not a step interval of 1 to 60000 ms" << std::endl;
        return 2;
    }

    std::cout << "dio-walk: a 1, then a 0, across the outputs at 0x300, a step every " << stepMs
              << " ms" << std::endl;
    int mismatches = 0;
    for (int step = 0; step < steps; ++step) {
        const std::uint8_t pattern = walkPattern(step);
        DigitalPort outputs(pattern);
        // Time for the lines to settle, and for someone to watch them.
        waitMicroseconds(std::uint64_t{stepMs} * 1000);
        const auto inputs = static_cast<std::uint8_t>(readPortByte(ports::digitalRegister));
        const bool ok = inputs == pattern;
        mismatches += ok ? 0 : 1;

        std::cout << "step " << (step < 9 ? " " : "") << step + 1 << "  out ";
        printByte(pattern);
        std::cout << "  in ";
        printByte(inputs);
        std::cout << (ok ? "  ok        at " : "  MISMATCH  at ");
        printMilliseconds(elapsedMicroseconds());
        std::cout << std::endl;
    }
    if (mismatches == 0) {
        std::cout << "dio-walk: all " << steps << " steps ok" << std::endl;
    } else {
        std::cout << "dio-walk: " << mismatches << " of " << steps << " steps MISMATCH" << std::endl;
    }
    return mismatches == 0 ? 0 : 1;
}
