#include <cstdint>

#include "board/ports.h"

// The entry of an image of its own: reports on port B what the start-up
// did before calling it, one byte per promise, then halts.
//   'C' a global's constructor ran (it reads port A, which the test sets to 'C')
//   'B' .bss was all zero (the test fills it with 0xA5 before _start)
//   'A' argv holds argc words from the loader's command line, the first the
//       image's path, and ends in a null; the environment is empty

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

int runStartupProbe(int argc, char** argv, char** envp)
{
    writePortByte(ports::ppiPortB, readAtStart.byte);

    bool zeroed = true;
    for (const std::uint32_t word : startupProbeZeroed) {
        zeroed = zeroed && word == 0;
    }
    writePortByte(ports::ppiPortB, zeroed ? 'B' : 'b');

    bool arguments = argc >= 1 && argv != nullptr && argv[argc] == nullptr && envp != nullptr && envp[0] == nullptr;
    for (int i = 0; arguments && i < argc; ++i) {
        arguments = argv[i] != nullptr && argv[i][0] != '\0';
    }
    writePortByte(ports::ppiPortB, arguments ? 'A' : 'a');

    for (;;) {
        asm volatile("cli; hlt");
    }
}
