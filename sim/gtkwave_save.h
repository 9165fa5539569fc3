#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A GTKWave save file for the board's waveform: the wires grouped by port
// (A, B, C, the digital register's outputs and inputs, the counters), so
// "gtkwave FILE.vcd FILE.vcd.gtkw" opens a readable view, zoomed to show
// the whole run from 0 to endNs. endNs 0: the run's length is not known yet,
// and GTKWave opens at its own zoom. False if a write failed.
bool writeGtkwaveSave(std::FILE* file, const std::string& vcdPath, std::uint64_t endNs);
