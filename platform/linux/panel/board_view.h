#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/board_choice/host_bus.h"

class SimBoard;

// The board as the page shows it at one moment: taken on the program's own
// thread between two passes, copied whole to the server's threads, and
// turned into the page's JSON there, so that the pass pays for a copy and
// nothing more.
struct BoardView {
    static constexpr int cells = 80 * 25;
    static constexpr int samples = 256;  // the waveform's stretch

    struct Counter {
        std::uint8_t mode = 0;
        std::uint16_t count = 0;
        bool gate = true;
        bool out = false;
    };
    struct Sample {
        std::uint64_t timeNs = 0;
        std::uint64_t lines = 0;  // as boardLines lays them out
    };

    bool simulated = true;
    std::uint16_t base = 0;
    std::uint64_t timeNs = 0;  // virtual on the simulated board, else since the start
    std::uint64_t passes = 0;
    std::uint16_t cells_[cells] = {};

    // The simulated board's chips.
    std::uint8_t modeWord = 0;
    std::uint8_t inputMask[3] = {};
    std::uint8_t pins[3] = {};
    std::uint8_t inputLines[3] = {};
    std::uint8_t digitalIn = 0;
    std::uint8_t digitalOut = 0;
    Counter counters[3];
    std::uint8_t setByPanel = 0;  // a bit per input group the switches set

    // The real board: what the program read and wrote.
    BusBytes bus;

    // The last samples of every line, oldest first from sampleStart.
    Sample wave[samples];
    int sampleStart = 0;
    int sampleCount = 0;

    void addSample(std::uint64_t timeNs, std::uint64_t lines);
};

// The simulated board's chips and lines into the view; the counters are
// brought up to now first, as a read of them would.
void viewSimulatedBoard(BoardView& view, SimBoard& board);

// The real board's lines as the program last saw them: a port's last byte
// read, else written; the digital register's outputs and inputs.
std::uint64_t busBytesLines(const BusBytes& bytes);

// The page's JSON for a view; wiring lists the wires, cables and sources
// in force, one line each.
std::string boardViewJson(const BoardView& view, const std::vector<std::string>& wiring);
