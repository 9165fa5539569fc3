/*
 * Builds the usage text and turns the command line into HostOptions. Parsing walks the words from
 * the first one. It stops at "--" or at the first word that does not start with '-', and records
 * in programArguments where the program's own arguments begin. Each option's value is checked as
 * it is read, and the first bad one returns at once with an error message; an unknown word also
 * sets unknownOption. Once every option is read, options that only the simulated board can honour
 * are refused together with --board direct, so their order on the command line does not matter.
 */
#include "platform/linux/options/host_options.h"

#include <string_view>

#include "board/board_base.h"
#include "sim/input_script.h"
#include "text/duration.h"
#include "text/escaped.h"
#include "text/number.h"

// The text lists only what this run accepts. The port A default names the keyboard only when
// keyboardDrivesPortA is set, the --passes line appears only when passesAccepted is set, and the
// section on the program's own arguments appears only when argumentsHelp is not empty.
std::string hostUsage(const char* programName, bool passesAccepted, const char* arguments,
                      const char* argumentsHelp, bool keyboardDrivesPortA)
{
    std::string usage = std::string("usage: ") + programName + " [options] [--] " + arguments + "\n";
    usage +=
        "Runs the bench program against the simulated board or the real one. The\n"
        "options are the host's; the program's own arguments follow \"--\", or\n"
        "begin at the first word that does not start with '-'.\n"
        "\n"
        "  --board sim|direct     simulated board (default), or the real ports at\n"
        "                         at the base (needs root or CAP_SYS_RAWIO, x86)\n"
        "  --base ADDR            the board's base address as jumpered, a multiple\n"
        "                         of 4 from 0x100 to 0x3F4; default 0x300: its\n"
        "                         twelve ports are ADDR to ADDR+11, clear of\n"
        "                         COM1 and the display adapter\n"
        "  --port-a VALUE|ramp|FILE\n"
        "                         simulated port A input lines: a byte (0-255 or\n"
        "                         0x00-0xFF), the next byte at every read, or a\n"
        "                         script of TIME VALUE lines (150us 0x41);\n";
    usage += keyboardDrivesPortA ? "                         default: the keyboard on a terminal, else 0xFF\n"
                                 : "                         default 0xFF\n";
    usage +=
        "  --dio-in VALUE|FILE    simulated digital register input lines, a byte\n"
        "                         or a script; default 0xFF\n"
        "  --cable NAME           a loopback cable on the simulated board, repeatable:\n"
        "                         b-to-a, c-upper-to-lower, dio-out-to-in\n"
        "  --vcd FILE             every line of the simulated board as a waveform,\n"
        "                         and FILE.gtkw to open it in GTKWave\n"
        "  --counter-clock HZ     simulated counter/timer clock, 1-10000000 Hz;\n"
        "                         default 1000000 (each port access is 1 us)\n"
        "  --port-b, --port-c VALUE|ramp|FILE\n"
        "                         simulated port B or C input lines, as --port-a\n"
        "  --wire FROM:TO         a jumper on the simulated board, repeatable: FROM\n"
        "                         pa0-pc7, do0-do7, out0-out2; TO pa0-pc7,\n"
        "                         di0-di7, gate0-gate2, clk0-clk2 (out0:clk1 cascades)\n"
        "  --gate N 0|1|FILE      counter N's GATE: a level, or a script of\n"
        "                         TIME LEVEL lines; default high\n"
        "  --clock N HZ           counter N's own clock; default --counter-clock\n"
        "  --flaky PIN:1/N[:SEED] the input PIN reads wrong once in N reads, the\n"
        "                         same reads for the same SEED (default 1)\n"
        "  --until TIME           end the run with exit 0 at virtual TIME (10ms, 2s)\n"
        "  --vcd-max SIZE         end the run when the waveform would pass SIZE\n"
        "                         (bytes, or K, M, G); default 1G\n";
    if (passesAccepted) {
        usage += "  --passes N             stop after N passes and exit 0\n";
    }
    usage +=
        "  --trace FILE           write every port access to FILE (- for\n"
        "                         standard output)\n"
        "  --trace-time           each traced access with its time: virtual on the\n"
        "                         simulated board, monotonic on the real one\n"
        "  --console auto|screen|raw|none\n"
        "                         the text screen, the program's bytes straight\n"
        "                         to standard output, or nothing (default auto:\n"
        "                         the screen on a terminal, raw otherwise)\n"
        "  --screen-dump FILE     at exit, write the 80x25 cells (4000 bytes);\n"
        "                         needs the console on the screen\n"
        "  --help                 show this text\n";
    // argumentsHelp is always dereferenced, so a caller passes an empty string, not null, to leave
    // the section out.
    if (*argumentsHelp != '\0') {
        usage += "\nThe program's own arguments:\n";
        usage += argumentsHelp;
    }
    return usage;
}

namespace {

// The shared upper limit of --counter-clock and --clock; both also refuse 0.
constexpr std::uint64_t maxCounterClockHz = 10000000;

// A value that starts with a digit or a sign, after any white space, is
// meant as a byte; a script named so is given as ./NAME.
bool looksLikeNumber(std::string_view text)
{
    // An empty or all-white-space value is not a number. For example, " +5" and "-x" count as
    // numbers and so are refused as mistyped bytes, while "ramp.txt" is taken as a script.
    const std::size_t first = text.find_first_not_of(" \t\n\r\v\f");
    if (first == std::string_view::npos) {
        return false;
    }
    const char c = text[first];
    return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

std::string badValue(std::string_view option, std::string_view value, std::string_view expected)
{
    // For example, "--board", "x" and "sim or direct" give "--board: ", then the value as
    // quotedText renders it, then " is not sim or direct".
    return std::string(option) + ": " + quotedText(value) + " is not " + std::string(expected);
}

// A waveform's header alone is a few hundred bytes.
constexpr std::uint64_t minVcdMaxBytes = 4096;

// Bytes, or K, M, G (KiB, MiB, GiB) of them.
bool parseSize(std::string_view text, std::uint64_t& bytes)
{
    struct Unit {
        std::string_view suffix;
        int shift;
    };
    // Suffixes are matched case-sensitively, and at most one is removed. The size check keeps a
    // bare "K" from being stripped down to nothing.
    constexpr Unit units[] = {{"KiB", 10}, {"MiB", 20}, {"GiB", 30}, {"K", 10}, {"M", 20}, {"G", 30}};
    int shift = 0;
    for (const Unit& unit : units) {
        if (text.size() > unit.suffix.size() && text.ends_with(unit.suffix)) {
            text.remove_suffix(unit.suffix.size());
            shift = unit.shift;
            break;
        }
    }
    std::uint64_t count = 0;
    // The limit shrinks with the shift so that the shift below cannot overflow: with K, the count
    // may be at most 2^54 - 1. For example, "4K" gives a count of 4, and 4 << 10 = 4096 bytes.
    if (!parseNumberIn(text, 0, UINT64_MAX >> shift, count)) {
        return false;
    }
    bytes = count << shift;
    return true;
}

std::string parseWire(std::string_view value, std::vector<Wire>& wires)
{
    // The value is split at the first colon. Without one, both pins are missing and the general
    // FROM:TO message is given.
    const std::size_t colon = value.find(':');
    const std::optional<int> from =
        colon == std::string_view::npos ? std::nullopt : boardLines::pinNamed(value.substr(0, colon));
    const std::optional<int> to =
        colon == std::string_view::npos ? std::nullopt : boardLines::pinNamed(value.substr(colon + 1));
    // An unknown name on either side gives the same message.
    if (!from || !to) {
        return badValue("--wire", value, "FROM:TO, two pins (pa0-pc7, do0-do7, di0-di7, out0-2, gate0-2, clk0-2)");
    }
    // A known pin can still be refused for its direction: FROM must drive a line, and TO must
    // receive one.
    if (!boardLines::pinDrives(*from)) {
        return "--wire " + quotedText(value) + ": " + boardLines::pinName(*from)
               + " drives nothing; FROM is pa0-pc7, do0-do7 or out0-out2";
    }
    if (!boardLines::pinReceives(*to)) {
        return "--wire " + quotedText(value) + ": " + boardLines::pinName(*to)
               + " is driven by the board; TO is pa0-pc7, di0-di7, gate0-gate2 or clk0-clk2";
    }
    // Repeated wires are all kept. An empty string means success, as for every parser here.
    wires.push_back(Wire{*from, *to});
    return "";
}

// PIN:1/N[:SEED]: a pin a read returns, wrong once in N reads.
std::string parseFlaky(std::string_view value, std::vector<FlakyPinOption>& flaky)
{
    const std::string expected = "PIN:1/N[:SEED], a port or digital input pin read wrong once in N reads";
    // For example, "pa3:1/100:7" gives pin pa3, N 100 and seed 7, while "pa3:1/100" keeps seed 1.
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
        return badValue("--flaky", value, expected);
    }
    const std::optional<int> pin = boardLines::pinNamed(value.substr(0, colon));
    std::string_view rest = value.substr(colon + 1);
    std::uint64_t seed = 1;
    // The seed after a second colon is parsed and cut off first, so rest then holds just the 1/N
    // part.
    if (const std::size_t second = rest.find(':'); second != std::string_view::npos) {
        if (!parseNumberIn(rest.substr(second + 1), 0, UINT64_MAX, seed)) {
            return badValue("--flaky", value, expected);
        }
        rest = rest.substr(0, second);
    }
    std::uint64_t oneIn = 0;
    // Only pins that a read returns qualify: those numbered below digitalOutShift, or those from
    // digitalInShift up to but not including counterOutShift.
    const bool readPin = pin && (*pin < boardLines::digitalOutShift
                                 || (*pin >= boardLines::digitalInShift && *pin < boardLines::counterOutShift));
    // N runs from 1 to UINT32_MAX, so it fits the 32-bit field, and 1/0 is refused.
    if (!readPin || !rest.starts_with("1/") || !parseNumberIn(rest.substr(2), 1, UINT32_MAX, oneIn)) {
        return badValue("--flaky", value, expected);
    }
    flaky.push_back(FlakyPinOption{*pin, static_cast<std::uint32_t>(oneIn), seed});
    return "";
}

// --gate N VALUE|FILE and --clock N HZ.
std::string parseChannelOption(std::string_view option, std::string_view channelText, std::string_view value,
                               HostOptions& o)
{
    std::uint64_t channel = 0;
    // The size check allows only a single character, so only "0", "1" or "2" name a channel.
    if (!parseNumberIn(channelText, 0, 2, channel) || channelText.size() != 1) {
        return badValue(option, channelText, "a counter channel, 0, 1 or 2");
    }
    std::uint64_t number = 0;
    // --clock stores a rate for that channel only and leaves its gate alone.
    if (option == "--clock") {
        if (!parseNumberIn(value, 1, maxCounterClockHz, number)) {
            return badValue(option, value, "a clock rate of 1 to 10000000 Hz");
        }
        o.channelClockHz[channel] = static_cast<std::uint32_t>(number);
        return "";
    }
    BreadboardLines& gate = o.gate[channel];
    // The gate is cleared first, so a later --gate for the same channel replaces an earlier level
    // or script.
    gate = {};
    if (value == "0" || value == "1") {
        gate.byte = static_cast<std::uint8_t>(value == "1");
    } else if (value.empty() || looksLikeNumber(value)) {
        return badValue(option, value, "a GATE level (0 or 1) or a script");
    } else {
        gate.script = value;
    }
    return "";
}

// The first option given that only the simulated board takes; null when
// none was.
const char* simulatedOnly(const HostOptions& o)
{
    // Options are checked in the fixed order below, not in the order given, so the name reported
    // is the first one of that list that is present.
    bool gate = false;
    bool clock = false;
    for (int channel = 0; channel < 3; ++channel) {
        gate = gate || o.gate[channel].given();
        clock = clock || o.channelClockHz[channel].has_value();
    }
    return o.portA                    ? "--port-a"
           : o.portARamp              ? "--port-a ramp"
           : !o.portAScript.empty()   ? "--port-a FILE"
           : o.dioIn                  ? "--dio-in"
           : !o.dioInScript.empty()   ? "--dio-in FILE"
           : o.counterClockHz         ? "--counter-clock"
           : !o.cables.empty()        ? "--cable"
           : !o.vcdPath.empty()       ? "--vcd"
           : !o.wires.empty()         ? "--wire"
           : o.portB.given()          ? "--port-b"
           : o.portC.given()          ? "--port-c"
           : gate                     ? "--gate"
           : clock                    ? "--clock"
           : !o.flaky.empty()         ? "--flaky"
           : o.untilNs                ? "--until"
                                      : nullptr;
}

}  // namespace

ParsedOptions parseHostOptions(int argc, char** argv, bool passesAccepted)
{
    ParsedOptions parsed;
    // The value argc means no program arguments: the loop ran off the end without finding any.
    parsed.programArguments = argc;
    HostOptions& o = parsed.options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--") {
            parsed.programArguments = i + 1;
            break;
        }
        // A lone "-", or a word not starting with '-', begins the program's arguments, with that
        // word included.
        if (option.size() < 2 || option.front() != '-') {
            parsed.programArguments = i;
            break;
        }
        if (option == "--help" || option == "-h") {
            o.help = true;
            continue;
        }
        if (option == "--trace-time") {
            o.traceTime = true;
            continue;
        }
        if (option == "--gate" || option == "--clock") {
            // Both words after --gate or --clock must be present. They are consumed even when the
            // check fails, which then returns at once.
            if (i + 2 >= argc) {
                parsed.error = std::string(option) + (option == "--gate" ? ": expected N VALUE|FILE" : ": expected N HZ");
                return parsed;
            }
            parsed.error = parseChannelOption(option, argv[i + 1], argv[i + 2], o);
            i += 2;
            if (!parsed.error.empty()) {
                return parsed;
            }
            continue;
        }
        // --passes counts as an unknown option when passesAccepted is false.
        const bool takesValue = option == "--board" || option == "--port-a" || option == "--dio-in"
                                || option == "--counter-clock" || (option == "--passes" && passesAccepted)
                                || option == "--trace" || option == "--console" || option == "--screen-dump"
                                || option == "--cable" || option == "--vcd" || option == "--wire"
                                || option == "--port-b" || option == "--port-c" || option == "--flaky"
                                || option == "--until" || option == "--vcd-max" || option == "--base";
        if (!takesValue) {
            parsed.error = "unknown option " + quotedText(option);
            parsed.unknownOption = true;
            return parsed;
        }
        if (i + 1 >= argc) {
            parsed.error = std::string(option) + ": missing value";
            return parsed;
        }
        // The value is consumed here, so the loop's ++i moves past it.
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
            // A new --port-a or --dio-in clears the earlier byte and script of that same option,
            // and --port-a also clears ramp. The other option's settings stay as they were.
            byte.reset();
            script.clear();
            o.portARamp = o.portARamp && !portA;
            // A number is tried first, so "255" is a byte even if a file of that name exists. For
            // --dio-in, "ramp" is not special and is taken as a script's name.
            if (parseNumberIn(value, 0, 0xFF, number)) {
                byte = static_cast<std::uint8_t>(number);
            } else if (portA && value == "ramp") {
                o.portARamp = true;
            } else if (value.empty() || looksLikeNumber(value)) {
                parsed.error = badValue(option, value, "a byte (0-255 or 0x00-0xFF)");
            } else {
                script = value;
            }
        } else if (option == "--port-b" || option == "--port-c") {
            BreadboardLines& lines = option == "--port-b" ? o.portB : o.portC;
            // Port B and C lines are reset the same way, and there "ramp" works for both ports.
            lines = {};
            if (parseNumberIn(value, 0, 0xFF, number)) {
                lines.byte = static_cast<std::uint8_t>(number);
            } else if (value == "ramp") {
                lines.ramp = true;
            } else if (value.empty() || looksLikeNumber(value)) {
                parsed.error = badValue(option, value, "a byte (0-255 or 0x00-0xFF)");
            } else {
                lines.script = value;
            }
        } else if (option == "--wire") {
            parsed.error = parseWire(value, o.wires);
        } else if (option == "--flaky") {
            parsed.error = parseFlaky(value, o.flaky);
        } else if (option == "--until") {
            if (parseDuration(value.data(), value.size(), number) != DurationParse::ok) {
                parsed.error = badValue(option, value, std::string("a time (") + durationExamples + ")");
            } else {
                o.untilNs = number;
            }
        } else if (option == "--vcd-max") {
            // The smallest size accepted is minVcdMaxBytes, 4096, which "4K" just reaches.
            if (!parseSize(value, number) || number < minVcdMaxBytes) {
                parsed.error = badValue(option, value, "a size of 4K or more (bytes, or with K, M or G)");
            } else {
                o.vcdMaxBytes = number;
            }
        } else if (option == "--cable") {
            if (const std::optional<LoopbackCable> cable = loopbackCableNamed(value)) {
                o.cables.push_back(*cable);
            } else {
                parsed.error = badValue(option, value, "b-to-a, c-upper-to-lower or dio-out-to-in");
            }
        } else if (option == "--counter-clock") {
            // An 8254 is rated to 10 MHz at most; 0 would be no clock at all.
            if (parseNumberIn(value, 1, maxCounterClockHz, number)) {
                o.counterClockHz = static_cast<std::uint32_t>(number);
            } else {
                parsed.error = badValue(option, value, "a clock rate of 1 to 10000000 Hz");
            }
        } else if (option == "--passes") {
            // Any count from 0 up to one less than the largest 64-bit value is accepted.
            if (parseNumberIn(value, 0, UINT64_MAX - 1, number)) {
                o.passes = number;
            } else {
                parsed.error = badValue(option, value, "a number of passes");
            }
        } else if (option == "--trace" || option == "--screen-dump" || option == "--vcd") {
            // An empty name is an error. The assignment below still happens, but the error check
            // after the branch then ends parsing.
            if (value.empty()) {
                parsed.error = std::string(option) + ": empty file name";
            }
            (option == "--trace" ? o.tracePath : option == "--vcd" ? o.vcdPath : o.screenDumpPath) = value;
        } else if (option == "--base") {
            // boardBase::refusal gives null when the value is accepted and otherwise a reason,
            // which is put into the message.
            if (const char* why = boardBase::refusal(value, o.base)) {
                parsed.error = badValue(option, value, std::string("a board base: ") + why);
            }
        } else if (option == "--console") {
            if (value == "auto") {
                o.console = ConsoleChoice::automatic;
            } else if (value == "screen") {
                o.console = ConsoleChoice::screen;
            } else if (value == "raw" || value == "host") {
                // "host", the name it had first, names the host channel it
                // goes through rather than what it does.
                o.console = ConsoleChoice::raw;
            } else if (value == "none") {
                o.console = ConsoleChoice::none;
            } else {
                parsed.error = badValue(option, value, "auto, screen, raw or none");
            }
        }
        // The first bad value ends parsing, and options after it are not looked at.
        if (!parsed.error.empty()) {
            return parsed;
        }
    }
    // The check comes after the loop, so --board direct refuses simulated-only options whether it
    // comes before or after them. The options parsed so far are still returned with the error.
    if (const char* option = simulatedOnly(o); option != nullptr && o.board == BoardChoice::direct) {
        parsed.error = std::string(option) + ": only the simulated board can be driven, wired or recorded this way; "
                                             "with --board direct the real board's lines and clocks are its own";
    }
    return parsed;
}
