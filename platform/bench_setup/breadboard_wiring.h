#pragma once

#include <string>
#include <vector>

#include "platform/bench_setup/host_option_values.h"

// A wire as the command line gave it, by a cable or a --wire: its origin
// names it in refusals.
struct GivenWire {
    Wire wire;
    std::string origin;
};

// The cables' wires, then the --wire ones, in the order given.
std::vector<GivenWire> givenWires(const HostOptions& options);

// What the simulated board cannot be wired as: an input with two drivers,
// a counter's CLK both wired and given a clock, wires that loop through
// the counters. Empty when the wiring is sound.
std::string wiringRefusal(const HostOptions& options);
