#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>

#include "board/digital_port.h"
#include "platform/runtime.h"

// A bench program for the test that a stop signal ends a program busy in
// its own code: it writes the digital register 1001 times (a trace, a
// waveform to end whole), says "busy" (and waits a moment, in which the
// live screen shows it), then for ever computes ("spin") or takes and
// gives back memory ("allocate"), with no port access, wait or write.
int runBusyLoop(int argc, char** argv, char**)
{
    const bool allocate = argc > 1 && std::strcmp(argv[1], "allocate") == 0;
    DigitalPort outputs(0x00);
    for (int i = 0; i < 1000; ++i) {
        outputs.toggleBit(static_cast<std::uint8_t>(1 + i % 8));
    }
    std::cout << "busy" << std::endl;
    waitMicroseconds(20000);
    volatile std::uint64_t sum = 0;
    for (std::uint64_t i = 0;; ++i) {
        if (allocate) {
            const auto block = std::make_unique<std::uint64_t[]>(1024 + i % 4096);
            block[i % 1024] = i;
            sum = sum + block[i % 1024];
        } else {
            sum = sum + i * i;
        }
    }
}
