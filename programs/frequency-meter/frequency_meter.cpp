#include <cstdint>
#include <iomanip>
#include <iostream>
#include <string_view>

#include "board/counter_channel.h"
#include "board/ppi_ports.h"
#include "platform/runtime.h"
#include "text/number.h"

// A frequency meter for a board with OUT0 wired to PA0 (on the simulated
// board, --wire out0:pa0), and test-bench.md's worked example: counter 0 divides its clock by COUNT as a square
// wave (mode 3), and port A line 0, wired to its OUT, is read for GATE_MS
// milliseconds; the rising edges seen give the frequency. With "cascade",
// counter 1, its CLK wired to OUT0, counts OUT0's falling edges over the
// same gate: the frequency a second way, from the counters alone.
int runFrequencyMeter(int argc, char** argv, char**)
{
    std::uint32_t count = 0;
    std::uint32_t gateMs = 0;
    const bool cascade = argc == 4 && std::string_view(argv[3]) == "cascade";
    if ((argc != 3 && !cascade) || !parseNumberIn(std::string_view(argv[1]), 2, 65535, count)
        || !parseNumberIn(std::string_view(argv[2]), 1, 60000, gateMs)) {
        std::cout << "usage: frequency-meter COUNT GATE_MS [cascade] (COUNT 2-65535, GATE_MS 1-60000)\n";
        return 2;
    }
    PpiPorts ports(1, 0, 0);  // port A in
    if (cascade) {
        // Mode 2 from 65536 counts down without stopping; set before OUT0
        // moves, so that no edge is missed.
        CounterChannel edgeCounter(1, 2);
        edgeCounter.load(0);
    }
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
    // Read back at once: the count and the status of one moment.
    const CounterReadBack counted = cascade ? CounterChannel::readBack(1) : CounterReadBack{};
    std::cout << edges << " rising edges in " << gateMs << " ms: " << edges * 1000 / gateMs << " Hz\n";
    if (cascade) {
        // The first falling edge moves the count into the counter (until
        // then the status says null count); each one after it counts down.
        // Up to 65536 edges a gate.
        const std::uint64_t falls = (counted.status & counterStatus::nullCount) != 0
                                        ? 0
                                        : (65536u - counted.count) % 65536u + 1;
        std::cout << "counter 1 read back: status 0x" << std::hex << std::uppercase << std::setw(2)
                  << std::setfill('0') << unsigned{counted.status} << std::dec << ", count " << counted.count << ": "
                  << falls << " falling edges of OUT0 in " << gateMs << " ms: " << falls * 1000 / gateMs << " Hz\n";
    }
    return 0;
}
