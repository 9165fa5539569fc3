#pragma once

#include <cstdio>
#include <string>

// A GTKWave save file for the board's waveform: the wires grouped by port
// (A, B, C, the digital register's outputs and inputs, the counters), so
// "gtkwave FILE.vcd FILE.vcd.gtkw" opens a readable view. False if a write
// failed.
bool writeGtkwaveSave(std::FILE* file, const std::string& vcdPath);
