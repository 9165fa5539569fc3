#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/board_base.h"
#include "sim/loopback_cable.h"

enum class BoardChoice { simulated, direct };
enum class ConsoleChoice { automatic, screen, host, none };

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

std::string hostUsage(const char* programName, bool passesAccepted);
