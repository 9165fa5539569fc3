#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A GTKWave save file for the board's waveform: the wires grouped by port
// (A, B, C, the digital register's outputs and inputs, the counters), so
// "gtkwave FILE.vcd FILE.vcd.gtkw" opens a readable view, zoomed to show
// the whole run from 0 to endNs. The groups holding a line of usedLines
// (one bit each, boardLines) come first, open; the others follow, closed,
// so what the run did is in view. Before them all, open, a group "wired"
// holds the lines of wiredLines (either end of a wire), so a wired run
// shows its wires first. endNs 0: the run's length is not known yet, and
// GTKWave opens at its own zoom. False if a write failed.
inline constexpr std::uint64_t everyBoardLine = ~std::uint64_t{0};
bool writeGtkwaveSave(std::FILE* file, const std::string& vcdPath, std::uint64_t endNs,
                      std::uint64_t usedLines = everyBoardLine, std::uint64_t wiredLines = 0);
