#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bench_setup/host_option_values.h"
#include "platform/bench_setup/option_spelling.h"

inline constexpr std::uint64_t defaultVcdMaxBytes = std::uint64_t{1} << 30;
// An 8254 is rated to 10 MHz at most; 0 would be no clock at all.
inline constexpr std::uint32_t maxCounterClockHz = 10000000;

// One option of the host's command line. Parsing, --help and the direct
// board's refusal all read the same rows. The name is the option without
// its "--", and its values are plain words, so the bare PC's boot line is
// served from the same rows: "name=value", two values joined by ':'.
struct HostOption {
    std::string_view name;
    std::string_view syntax;  // the value words as --help shows them; empty for none
    int words;                // how many value words follow the option
    bool simulatedOnly;       // the real board has its own lines and clocks
    bool countedPasses;       // only for a program whose passes the host counts
    bool bootLine;            // offered on the bare PC's boot line too
    std::string help;         // a sentence or two, wrapped by --help
    // Sets the option from its value words; the problem with them ("'256'
    // is not a byte"), or empty when they were good.
    std::string (*set)(HostOptions& options, std::span<const std::string_view> values);
};

std::span<const HostOption> hostOptionTable();

struct ParsedOptions {
    HostOptions options;
    std::string error;  // one line, empty when the command line was good
    // argv[programArguments] on are the program's own: everything after
    // "--", or from the first word that does not begin with '-'.
    int programArguments = 0;
};

// --passes is an option only for a program whose passes the host counts.
ParsedOptions parseHostOptions(int argc, char** argv, bool passesAccepted = true);

// Why a run ended at the limit its options set, as the program is told
// (setRunCut): "--until: the run reached 10000000 ns of virtual time",
// "--passes: the run began its 5 passes".
enum class RunLimit { until, passes };
std::string limitReached(const HostOptions& options, RunLimit limit);

// The bare PC's boot line: each word NAME=VALUE whose NAME is an option
// offered there is taken out of argv (argv[0] stays, the rest keep their
// order, argv[argc] is null); every other word is the program's, and so is
// every word after "--" (which is taken out). The board is the real one
// unless board=sim, which alone takes the simulated board's words, and
// passes= as well: the bare PC counts passes only on the simulated board.
// An option only the Linux host has is refused, and so is a NAME a typo
// away from an option offered (pases=3, PASSES=3, port_a=0x41).
struct BootWords {
    HostOptions options;
    std::string error;  // one line, empty when the words were good
    int argc = 0;       // the words left for the program, its path first
};
BootWords takeBootWords(int argc, char** argv, bool passesAccepted);

// The program's own arguments go in the usage line and, said what they
// are, below the options.
std::string hostUsage(const char* programName, bool passesAccepted, const char* arguments = "[program arguments]",
                      const char* argumentsHelp = "");
