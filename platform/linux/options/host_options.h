#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board_base.h"
#include "sim/input_source.h"
#include "sim/loopback_cable.h"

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

inline constexpr std::uint64_t defaultVcdMaxBytes = std::uint64_t{1} << 30;

enum class BoardChoice { simulated, direct };
// raw: the program's bytes straight to standard output, through the
// console's host channel (--console raw, or host as it was first named).
enum class ConsoleChoice { automatic, screen, raw, none };

// Everything the Linux host can be told on its command line. None of it
// reaches the system's own code.
struct HostOptions {
    BoardChoice board = BoardChoice::simulated;
    std::optional<std::uint8_t> portA;  // fixed input lines; else keyboard or 0xFF
    std::optional<std::uint8_t> dioIn;  // digital register input lines; else 0xFF
    bool portARamp = false;      // --port-a ramp
    std::string portAScript;     // --port-a FILE
    std::string dioInScript;     // --dio-in FILE
    std::vector<LoopbackCable> cables;
    std::string vcdPath;
    std::optional<std::uint32_t> counterClockHz;  // counter/timer CLK; else 1 MHz
    std::optional<std::uint64_t> passes;
    std::string tracePath;
    ConsoleChoice console = ConsoleChoice::automatic;
    std::string screenDumpPath;
    bool help = false;

    // --base: where the board's jumpers put it; every driver reaches it there.
    std::uint16_t base = boardBase::standard;
    // The simulated board as a breadboard: wires, every input scripted,
    // a clock per channel, faults on purpose; and the records' limits.
    std::vector<Wire> wires;               // --wire FROM:TO, in the order given
    BreadboardLines portB;                 // --port-b VALUE|FILE|ramp
    BreadboardLines portC;                 // --port-c VALUE|FILE|ramp
    BreadboardLines gate[3];               // --gate N 0|1|FILE
    std::optional<std::uint32_t> channelClockHz[3];  // --clock N HZ
    std::vector<FlakyPinOption> flaky;     // --flaky PIN:1/N[:SEED]
    std::optional<std::uint64_t> untilNs;  // --until TIME
    std::uint64_t vcdMaxBytes = defaultVcdMaxBytes;  // --vcd-max SIZE
    bool traceTime = false;                // --trace-time
};

struct ParsedOptions {
    HostOptions options;
    std::string error;  // empty when the command line was good
    bool unknownOption = false;  // worth showing the usage for
    // argv[programArguments] on are the program's own: everything after
    // "--", or from the first word that does not begin with '-'.
    int programArguments = 0;
};

// --passes is an option only for a program whose passes the host counts.
ParsedOptions parseHostOptions(int argc, char** argv, bool passesAccepted = true);

// The program's own arguments go in the usage line and, said what they
// are, below the options; a program that talks in lines keeps the keyboard,
// so it does not drive port A.
std::string hostUsage(const char* programName, bool passesAccepted, const char* arguments = "[program arguments]",
                      const char* argumentsHelp = "", bool keyboardDrivesPortA = true);
