#include <cstdint>

#include "app/echo_routine.h"
#include "board/ports.h"

// Linked in place of the echo routine: reports on port B what the start-up
// did before calling it, one byte per promise, then halts.
//   'C' a global's constructor ran (it reads port A, which the test sets to 'C')
//   'B' .bss was all zero (the test fills it with 0xA5 before _start)
//   'A' argc 0, and empty argument and environment vectors

// volatile: the compiler must not assume the zeros it put there.
volatile std::uint32_t startupProbeZeroed[64];

namespace {

struct ReadAtStart {
    ReadAtStart() : byte(static_cast<std::uint8_t>(readPortByte(ports::ppiPortA))) {}
    // Not trivial, so the compiler registers it to run at exit.
    ~ReadAtStart() { byte = 0; }
    std::uint8_t byte;
};

ReadAtStart readAtStart;

}  // namespace

void runEchoTest(int argc, char** argv, char** envp)
{
    writePortByte(ports::ppiPortB, readAtStart.byte);

    bool zeroed = true;
    for (const std::uint32_t word : startupProbeZeroed) {
        zeroed = zeroed && word == 0;
    }
    writePortByte(ports::ppiPortB, zeroed ? 'B' : 'b');

    const bool noArguments = argc == 0 && argv != nullptr && argv[0] == nullptr && envp != nullptr && envp[0] == nullptr;
    writePortByte(ports::ppiPortB, noArguments ? 'A' : 'a');

    for (;;) {
        asm volatile("cli; hlt");
    }
}
