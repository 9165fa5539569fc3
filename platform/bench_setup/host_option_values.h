#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board_base.h"
#include "platform/bench_setup/option_spelling.h"
#include "sim/input_source.h"
#include "sim/loopback_cable.h"

// What the host's options set, values only: the option table
// (host_options.h) fills them, the wiring's check and the simulated board's
// arming read them.

// A group of input lines set from the command line: a byte, a ramp or a
// script; none of them leaves the lines to anything else.
struct BreadboardLines {
    std::optional<std::uint8_t> byte;
    bool ramp = false;
    std::string script;
    bool given() const { return byte || ramp || !script.empty(); }
};

struct FlakyPinOption {
    int pin;
    std::uint32_t oneIn;
    std::uint64_t seed;
};

enum class BoardChoice { simulated, direct };
// raw: the program's bytes straight to standard output, through the
// console's host channel (--console raw, or host as it was first named).
enum class ConsoleChoice { automatic, screen, raw, none };

// Everything a host can be told on its command line (Linux) or its boot
// line (the bare PC). None of it reaches the system's own code.
struct HostOptions {
    BoardChoice board = BoardChoice::simulated;
    OptionSpelling spelling = OptionSpelling::commandLine;
    BreadboardLines portA;  // else the keyboard or 0xFF
    BreadboardLines dioIn;  // digital register input lines; else 0xFF
    std::vector<LoopbackCable> cables;
    std::string vcdPath;
    std::optional<std::uint32_t> counterClockHz;  // counter/timer CLK; else 1 MHz
    std::optional<std::uint64_t> passes;
    std::string tracePath;
    ConsoleChoice console = ConsoleChoice::automatic;
    std::string screenDumpPath;
    bool help = false;
    // --panel: the board in a browser page, served here while the run goes.
    std::string panelAddress = "127.0.0.1";
    std::optional<std::uint16_t> panelPort;  // 0 picks a free one; none: no panel

    // --base: where the board's jumpers put it; every driver reaches it there.
    std::uint16_t base = boardBase::standard;
    // The simulated board as a breadboard: wires, every input scripted,
    // a clock per channel, faults on purpose; and the records' limits.
    std::vector<Wire> wires;               // in the order given
    BreadboardLines portB;
    BreadboardLines portC;
    BreadboardLines gate[3];
    std::optional<std::uint32_t> channelClockHz[3];
    std::vector<FlakyPinOption> flaky;
    std::optional<std::uint64_t> untilNs;
    std::optional<std::uint64_t> vcdMaxBytes;  // else defaultVcdMaxBytes
    bool traceTime = false;
};
