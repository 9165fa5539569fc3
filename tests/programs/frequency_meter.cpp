#include <cstdint>
#include <iostream>
#include <string_view>

#include "board/counter_channel.h"
#include "board/ppi_ports.h"
#include "platform/runtime.h"
#include "text/number.h"

// A bench program for the tests of the wired simulated board, and the
// README's worked example: counter 0 divides its clock by COUNT as a square
// wave (mode 3), and port A line 0, wired to its OUT, is read for GATE_MS
// milliseconds; the rising edges seen give the frequency.
int runFrequencyMeter(int argc, char** argv, char**)
{
    std::uint32_t count = 0;
    std::uint32_t gateMs = 0;
    if (argc != 3 || !parseNumberIn(std::string_view(argv[1]), 2, 65535, count)
        || !parseNumberIn(std::string_view(argv[2]), 1, 60000, gateMs)) {
        std::cout << "usage: frequency-meter COUNT GATE_MS (COUNT 2-65535, GATE_MS 1-60000)\n";
        return 2;
    }
    PpiPorts ports(1, 0, 0);  // port A in
    CounterChannel divider(0, 3);
    divider.load(static_cast<std::uint16_t>(count));

    std::uint64_t edges = 0;
    int last = ports.read(0) & 1;
    const std::uint64_t start = elapsedMicroseconds();
    const std::uint64_t gateUs = std::uint64_t{gateMs} * 1000;
    while (elapsedMicroseconds() - start < gateUs) {
        const int level = ports.read(0) & 1;
        edges += level > last ? 1 : 0;
        last = level;
    }
    std::cout << edges << " rising edges in " << gateMs << " ms: " << edges * 1000 / gateMs << " Hz\n";
    return 0;
}
