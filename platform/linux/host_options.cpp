#include "platform/linux/host_options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/board_base.h"
#include "platform/linux/quoted_text.h"

std::string hostUsage(const char* programName, bool passesAccepted)
{
    std::string usage = std::string("usage: ") + programName + " [options] [--] [program arguments]\n";
    usage +=
        "Runs the bench program against the simulated board or the real one. The\n"
        "options are the host's; the program's own arguments follow \"--\", or\n"
        "begin at the first word that does not start with '-'.\n"
        "\n"
        "  --board sim|direct     simulated board (default), or the real ports at\n"
        "                         at the base (needs root or CAP_SYS_RAWIO, x86)\n"
        "  --base ADDR            the board's base address as jumpered, a multiple\n"
        "                         of 4 from 0x100 to 0x3F4; default 0x300: its\n"
        "                         twelve ports are ADDR to ADDR+11\n"
        "  --port-a VALUE|ramp|FILE\n"
        "                         simulated port A input lines: a byte (0-255 or\n"
        "                         0x00-0xFF), the next byte at every read, or a\n"
        "                         script of TIME VALUE lines (150us 0x41);\n"
        "                         default: the keyboard on a terminal, else 0xFF\n"
        "  --dio-in VALUE|FILE    simulated digital register input lines, a byte\n"
        "                         or a script; default 0xFF\n"
        "  --cable NAME           a loopback cable on the simulated board, repeatable:\n"
        "                         b-to-a, c-upper-to-lower, dio-out-to-in\n"
        "  --vcd FILE             every line of the simulated board as a waveform,\n"
        "                         and FILE.gtkw to open it in GTKWave\n"
        "  --counter-clock HZ     simulated counter/timer clock, 1-10000000 Hz;\n"
        "                         default 1000000 (each port access is 1 us)\n";
    if (passesAccepted) {
        usage += "  --passes N             stop after N passes and exit 0\n";
    }
    usage +=
        "  --trace FILE           write every port access to FILE (- for\n"
        "                         standard output)\n"
        "  --console auto|screen|host|none\n"
        "                         the text screen, standard output as a raw\n"
        "                         channel, or nothing (default auto: the screen on\n"
        "                         a terminal, the raw channel otherwise)\n"
        "  --screen-dump FILE     at exit, write the 80x25 cells (4000 bytes);\n"
        "                         needs the console on the screen\n"
        "  --help                 show this text\n";
    return usage;
}

namespace {

constexpr std::uint64_t maxCounterClockHz = 10000000;

bool parseUnsigned(std::string_view text, std::uint64_t max, std::uint64_t& value)
{
    // strtoull would skip leading white space and take a sign.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    const std::string copy(text);
    const bool hex = copy.size() > 2 && copy[0] == '0' && (copy[1] == 'x' || copy[1] == 'X');
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(copy.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || end != copy.c_str() + copy.size() || parsed > max) {
        return false;
    }
    value = parsed;
    return true;
}

// A value that starts with a digit or a sign, after any white space, is
// meant as a byte; a script named so is given as ./NAME.
bool looksLikeNumber(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\n\r\v\f");
    if (first == std::string_view::npos) {
        return false;
    }
    const char c = text[first];
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

std::string badValue(std::string_view option, std::string_view value, std::string_view expected)
{
    return std::string(option) + ": " + quotedText(value) + " is not " + std::string(expected);
}

}  // namespace

ParsedOptions parseHostOptions(int argc, char** argv, bool passesAccepted)
{
    ParsedOptions parsed;
    parsed.programArguments = argc;
    HostOptions& o = parsed.options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--") {
            parsed.programArguments = i + 1;
            break;
        }
        if (option.size() < 2 || option.front() != '-') {
            parsed.programArguments = i;
            break;
        }
        if (option == "--help" || option == "-h") {
            o.help = true;
            continue;
        }
        const bool takesValue = option == "--board" || option == "--port-a" || option == "--dio-in"
                                || option == "--counter-clock" || (option == "--passes" && passesAccepted)
                                || option == "--trace" || option == "--console" || option == "--screen-dump"
                                || option == "--cable" || option == "--vcd" || option == "--base";
        if (!takesValue) {
            parsed.error = "unknown option " + quotedText(option);
            parsed.unknownOption = true;
            return parsed;
        }
        if (i + 1 >= argc) {
            parsed.error = std::string(option) + ": missing value";
            return parsed;
        }
        const std::string_view value = argv[++i];
        std::uint64_t number = 0;
        if (option == "--board") {
            if (value == "sim") {
                o.board = BoardChoice::simulated;
            } else if (value == "direct") {
                o.board = BoardChoice::direct;
            } else {
                parsed.error = badValue(option, value, "sim or direct");
            }
        } else if (option == "--port-a" || option == "--dio-in") {
            // The last one given counts, as for every option.
            const bool portA = option == "--port-a";
            std::optional<std::uint8_t>& byte = portA ? o.portA : o.dioIn;
            std::string& script = portA ? o.portAScript : o.dioInScript;
            byte.reset();
            script.clear();
            o.portARamp = o.portARamp && !portA;
            if (parseUnsigned(value, 0xFF, number)) {
                byte = static_cast<std::uint8_t>(number);
            } else if (portA && value == "ramp") {
                o.portARamp = true;
            } else if (value.empty() || looksLikeNumber(value)) {
                parsed.error = badValue(option, value, "a byte (0-255 or 0x00-0xFF)");
            } else {
                script = value;
            }
        } else if (option == "--cable") {
            if (const std::optional<LoopbackCable> cable = loopbackCableNamed(value)) {
                o.cables.push_back(*cable);
            } else {
                parsed.error = badValue(option, value, "b-to-a, c-upper-to-lower or dio-out-to-in");
            }
        } else if (option == "--counter-clock") {
            // An 8254 is rated to 10 MHz at most; 0 would be no clock at all.
            if (parseUnsigned(value, maxCounterClockHz, number) && number > 0) {
                o.counterClockHz = static_cast<std::uint32_t>(number);
            } else {
                parsed.error = badValue(option, value, "a clock rate of 1 to 10000000 Hz");
            }
        } else if (option == "--passes") {
            if (parseUnsigned(value, UINT64_MAX - 1, number)) {
                o.passes = number;
            } else {
                parsed.error = badValue(option, value, "a number of passes");
            }
        } else if (option == "--trace" || option == "--screen-dump" || option == "--vcd") {
            if (value.empty()) {
                parsed.error = std::string(option) + ": empty file name";
            }
            (option == "--trace" ? o.tracePath : option == "--vcd" ? o.vcdPath : o.screenDumpPath) = value;
        } else if (option == "--base") {
            if (!boardBase::parse(argv[i], o.base)) {
                parsed.error = badValue(option, value, std::string("a board base: ") + boardBase::rule);
            }
        } else if (option == "--console") {
            if (value == "auto") {
                o.console = ConsoleChoice::automatic;
            } else if (value == "screen") {
                o.console = ConsoleChoice::screen;
            } else if (value == "host") {
                o.console = ConsoleChoice::host;
            } else if (value == "none") {
                o.console = ConsoleChoice::none;
            } else {
                parsed.error = badValue(option, value, "auto, screen, host or none");
            }
        }
        if (!parsed.error.empty()) {
            return parsed;
        }
    }
    if (o.board == BoardChoice::direct && o.portA) {
        parsed.error = "--port-a: only the simulated board's lines can be set; with --board direct the board drives them";
    } else if (o.board == BoardChoice::direct && o.dioIn) {
        parsed.error = "--dio-in: only the simulated board's lines can be set; with --board direct the board drives them";
    } else if (o.board == BoardChoice::direct && o.counterClockHz) {
        parsed.error = "--counter-clock: only the simulated board's clock can be set; with --board direct the board's "
                       "own oscillator runs the counters";
    }
    return parsed;
}
