#include "platform/bench_setup/host_options.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "board/board_base.h"
#include "platform/bench_setup/breadboard_wiring.h"
#include "sim/sim_board.h"
#include "text/duration.h"
#include "text/escaped.h"
#include "text/number.h"

namespace {

using Values = std::span<const std::string_view>;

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

std::string notA(std::string_view value, std::string_view expected)
{
    return quotedText(value) + " is not " + std::string(expected);
}

constexpr const char byteExpected[] = "a byte (0-255 or 0x00-0xFF)";

// A byte, the ramp where rampTaken, or a script; the last one given counts.
std::string setLines(BreadboardLines& lines, std::string_view value, bool rampTaken)
{
    lines = {};
    std::uint8_t byte = 0;
    if (parseNumberIn(value, 0, 0xFF, byte)) {
        lines.byte = byte;
    } else if (rampTaken && value == "ramp") {
        lines.ramp = true;
    } else if (value.empty() || looksLikeNumber(value)) {
        return notA(value, byteExpected);
    } else {
        lines.script = value;
    }
    return "";
}

std::string setPath(std::string& path, std::string_view value)
{
    path = value;
    return value.empty() ? "empty file name" : "";
}

std::string setClock(std::optional<std::uint32_t>& hz, std::string_view value)
{
    std::uint32_t number = 0;
    if (!parseNumberIn(value, 1, maxCounterClockHz, number)) {
        return notA(value, "a clock rate of 1 to " + std::to_string(maxCounterClockHz) + " Hz");
    }
    hz = number;
    return "";
}

// --gate N and --clock N: the counter channel, 0, 1 or 2.
std::optional<int> channelOf(std::string_view text)
{
    std::uint8_t channel = 0;
    if (text.size() != 1 || !parseNumberIn(text, 0, 2, channel)) {
        return std::nullopt;
    }
    return channel;
}

constexpr const char channelExpected[] = "a counter channel, 0, 1 or 2";

// Bytes, or K, M, G (KiB, MiB, GiB) of them.
bool parseSize(std::string_view text, std::uint64_t& bytes)
{
    struct Unit {
        std::string_view suffix;
        int shift;
    };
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
    if (!parseNumberIn(text, 0, UINT64_MAX >> shift, count)) {
        return false;
    }
    bytes = count << shift;
    return true;
}

// A waveform's header alone is a few hundred bytes.
constexpr std::uint64_t minVcdMaxBytes = 4096;

std::string setWire(HostOptions& options, Values values)
{
    const std::string_view value = values[0];
    const std::size_t colon = value.find(':');
    const std::optional<int> from =
        colon == std::string_view::npos ? std::nullopt : boardLines::pinNamed(value.substr(0, colon));
    const std::optional<int> to =
        colon == std::string_view::npos ? std::nullopt : boardLines::pinNamed(value.substr(colon + 1));
    if (!from || !to) {
        return notA(value, "FROM:TO, two pins (pa0-pc7, do0-do7, di0-di7, out0-2, gate0-2, clk0-2)");
    }
    if (!boardLines::pinDrives(*from)) {
        return quotedText(value) + ": " + boardLines::pinName(*from)
               + " drives nothing; FROM is pa0-pc7, do0-do7 or out0-out2";
    }
    if (!boardLines::pinReceives(*to)) {
        return quotedText(value) + ": " + boardLines::pinName(*to)
               + " is driven by the board; TO is pa0-pc7, di0-di7, gate0-gate2 or clk0-clk2";
    }
    options.wires.push_back(Wire{*from, *to});
    return "";
}

// PIN:1/N[:SEED]: a pin a read returns, wrong once in N reads.
std::string setFlaky(HostOptions& options, Values values)
{
    const std::string_view value = values[0];
    const char* const expected = "PIN:1/N[:SEED], a port or digital input pin read wrong once in N reads";
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
        return notA(value, expected);
    }
    const std::optional<int> pin = boardLines::pinNamed(value.substr(0, colon));
    std::string_view rest = value.substr(colon + 1);
    std::uint64_t seed = 1;
    if (const std::size_t second = rest.find(':'); second != std::string_view::npos) {
        if (!parseNumberIn(rest.substr(second + 1), 0, UINT64_MAX, seed)) {
            return notA(value, expected);
        }
        rest = rest.substr(0, second);
    }
    std::uint32_t oneIn = 0;
    const bool readPin = pin && (*pin < boardLines::digitalOutShift
                                 || (*pin >= boardLines::digitalInShift && *pin < boardLines::counterOutShift));
    if (!readPin || !rest.starts_with("1/") || !parseNumberIn(rest.substr(2), 1, UINT32_MAX, oneIn)) {
        return notA(value, expected);
    }
    // Two rates for one contact would leave the reader to guess which holds.
    for (const FlakyPinOption& other : options.flaky) {
        if (other.pin == *pin) {
            return quotedText(value) + ": " + boardLines::pinName(*pin)
                   + " is flaky already (an earlier --flaky); one --flaky a pin";
        }
    }
    options.flaky.push_back(FlakyPinOption{*pin, oneIn, seed});
    return "";
}

std::string setConsole(HostOptions& options, Values values)
{
    struct Choice {
        std::string_view word;
        ConsoleChoice console;
    };
    // "host", the name raw had first, names the host channel it goes
    // through rather than what it does.
    constexpr Choice choices[] = {{"auto", ConsoleChoice::automatic},
                                  {"screen", ConsoleChoice::screen},
                                  {"raw", ConsoleChoice::raw},
                                  {"host", ConsoleChoice::raw},
                                  {"none", ConsoleChoice::none}};
    for (const Choice& choice : choices) {
        if (values[0] == choice.word) {
            options.console = choice.console;
            return "";
        }
    }
    return notA(values[0], "auto, screen, raw or none");
}

// [ADDRESS:]PORT; the address is checked when the panel listens on it.
std::string setPanel(HostOptions& options, Values values)
{
    const std::string_view value = values[0];
    const std::size_t colon = value.rfind(':');
    std::uint16_t port = 0;
    if (!parseNumberIn(value.substr(colon == std::string_view::npos ? 0 : colon + 1), 0, 65535, port)
        || colon == 0) {
        return notA(value, "[ADDRESS:]PORT, a port of 0 to 65535 (0: a free one) after an optional address");
    }
    if (colon != std::string_view::npos) {
        options.panelAddress = value.substr(0, colon);
    }
    options.panelPort = port;
    return "";
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::vector<HostOption> makeTable()
{
    const std::string defaultClock = std::to_string(SimBoard::defaultCounterClockHz);
    return {
        {"board", "sim|direct", 1, false, false, true,
         "the simulated board (default), or the real one's ports at the base (needs root or CAP_SYS_RAWIO, "
         "x86)",
         [](HostOptions& options, Values values) -> std::string {
             if (values[0] != "sim" && values[0] != "direct") {
                 return notA(values[0], "sim or direct");
             }
             options.board = values[0] == "sim" ? BoardChoice::simulated : BoardChoice::direct;
             return "";
         }},
        {"base", "ADDR", 1, false, false, true,
         std::string("the board's base address as jumpered, ") + boardBase::rule + "; default "
             + hex(boardBase::standard) + ": its " + std::to_string(boardBase::span) + " ports are ADDR to ADDR+"
             + std::to_string(boardBase::span - 1) + ", clear of COM1 and the display adapter",
         [](HostOptions& options, Values values) -> std::string {
             const char* why = boardBase::refusal(values[0], options.base);
             return why == nullptr ? "" : notA(values[0], std::string("a board base: ") + why);
         }},
        {"port-a", "VALUE|ramp|FILE", 1, true, false, true,
         "simulated port A input lines: a byte (0-255 or 0x00-0xFF), the next byte at every read, or a script "
         "of TIME VALUE lines (150us 0x41); default: the keys typed on a terminal, else 0xFF",
         [](HostOptions& options, Values values) { return setLines(options.portA, values[0], true); }},
        {"port-b", "VALUE|ramp|FILE", 1, true, false, true, "simulated port B input lines, as --port-a; default 0xFF",
         [](HostOptions& options, Values values) { return setLines(options.portB, values[0], true); }},
        {"port-c", "VALUE|ramp|FILE", 1, true, false, true, "simulated port C input lines, as --port-a; default 0xFF",
         [](HostOptions& options, Values values) { return setLines(options.portC, values[0], true); }},
        {"dio-in", "VALUE|FILE", 1, true, false, true, "simulated digital register input lines, a byte or a script; "
                                                 "default 0xFF",
         [](HostOptions& options, Values values) { return setLines(options.dioIn, values[0], false); }},
        {"cable", "NAME", 1, true, false, true,
         "a loopback cable on the simulated board, repeatable: b-to-a, b-to-a-strobed, c-upper-to-lower, dio-out-to-in",
         [](HostOptions& options, Values values) -> std::string {
             const std::optional<LoopbackCable> cable = loopbackCableNamed(values[0]);
             if (!cable) {
                 return notA(values[0], "b-to-a, b-to-a-strobed, c-upper-to-lower or dio-out-to-in");
             }
             options.cables.push_back(*cable);
             return "";
         }},
        {"wire", "FROM:TO", 1, true, false, true,
         "a jumper on the simulated board, repeatable: FROM pa0-pc7, do0-do7, out0-out2; TO pa0-pc7, di0-di7, "
         "gate0-gate2, clk0-clk2 (out0:clk1 cascades)",
         setWire},
        {"gate", "N 0|1|FILE", 2, true, false, true,
         "counter N's GATE: a level, or a script of TIME LEVEL lines; default high",
         [](HostOptions& options, Values values) -> std::string {
             const std::optional<int> channel = channelOf(values[0]);
             if (!channel) {
                 return notA(values[0], channelExpected);
             }
             BreadboardLines& gate = options.gate[*channel];
             gate = {};
             if (values[1] == "0" || values[1] == "1") {
                 gate.byte = static_cast<std::uint8_t>(values[1] == "1");
             } else if (values[1].empty() || looksLikeNumber(values[1])) {
                 return notA(values[1], "a GATE level (0 or 1) or a script");
             } else {
                 gate.script = values[1];
             }
             return "";
         }},
        {"counter-clock", "HZ", 1, true, false, true,
         "simulated counter/timer clock, 1-" + std::to_string(maxCounterClockHz) + " Hz; default " + defaultClock
             + " (each port access is 1 us)",
         [](HostOptions& options, Values values) { return setClock(options.counterClockHz, values[0]); }},
        {"clock", "N HZ", 2, true, false, true, "counter N's own clock; default --counter-clock",
         [](HostOptions& options, Values values) -> std::string {
             const std::optional<int> channel = channelOf(values[0]);
             return channel ? setClock(options.channelClockHz[*channel], values[1]) : notA(values[0], channelExpected);
         }},
        {"flaky", "PIN:1/N[:SEED]", 1, true, false, true,
         "the input PIN reads wrong once in N reads, the same reads for the same SEED (default 1); once a pin",
         setFlaky},
        {"until", "TIME", 1, true, false, true, "end the run with exit 0 at virtual TIME (10ms, 2s)",
         [](HostOptions& options, Values values) -> std::string {
             std::uint64_t ns = 0;
             if (parseDuration(values[0].data(), values[0].size(), ns) != DurationParse::ok) {
                 return notA(values[0], std::string("a time (") + durationExamples + ")");
             }
             options.untilNs = ns;
             return "";
         }},
        {"vcd", "FILE", 1, true, false, false,
         "every line of the simulated board as a waveform, and FILE.gtkw to open it in GTKWave",
         [](HostOptions& options, Values values) { return setPath(options.vcdPath, values[0]); }},
        {"vcd-max", "SIZE", 1, true, false, false,
         "end the run when the waveform would pass SIZE (bytes, or K, M, G); default 1G",
         [](HostOptions& options, Values values) -> std::string {
             std::uint64_t bytes = 0;
             if (!parseSize(values[0], bytes) || bytes < minVcdMaxBytes) {
                 return notA(values[0], "a size of 4K or more (bytes, or with K, M or G)");
             }
             options.vcdMaxBytes = bytes;
             return "";
         }},
        {"passes", "N", 1, false, true, true, "stop after N passes and exit 0",
         [](HostOptions& options, Values values) -> std::string {
             std::uint64_t passes = 0;
             if (!parseNumberIn(values[0], 0, UINT64_MAX - 1, passes)) {
                 return notA(values[0], "a number of passes");
             }
             options.passes = passes;
             return "";
         }},
        {"trace", "FILE", 1, false, false, false, "write every port access to FILE (- for standard output)",
         [](HostOptions& options, Values values) { return setPath(options.tracePath, values[0]); }},
        {"trace-time", "", 0, false, false, false,
         "each traced access with its time: virtual on the simulated board, monotonic on the real one",
         [](HostOptions& options, Values) -> std::string {
             options.traceTime = true;
             return "";
         }},
        {"console", "auto|screen|raw|none", 1, false, false, false,
         "the text screen, the program's bytes straight to standard output, or nothing (default auto: the "
         "screen on a terminal, raw otherwise)",
         setConsole},
        {"screen-dump", "FILE", 1, false, false, false,
         "at exit, write the 80x25 cells (4000 bytes); needs the console on the screen",
         [](HostOptions& options, Values values) { return setPath(options.screenDumpPath, values[0]); }},
        {"panel", "[ADDRESS:]PORT", 1, false, false, false,
         "serve the board live to a browser at http://ADDRESS:PORT/ (ADDRESS default 127.0.0.1, PORT 0 picks a "
         "free one); on the simulated board its switches drive the inputs",
         setPanel},
        {"help", "", 0, false, false, false, "show this text (-h too)",
         [](HostOptions& options, Values) -> std::string {
             options.help = true;
             return "";
         }},
    };
}

const HostOption* optionNamed(std::string_view word, bool passesAccepted)
{
    if (word == "-h") {
        word = "--help";
    }
    if (!word.starts_with("--")) {
        return nullptr;
    }
    word.remove_prefix(2);
    for (const HostOption& option : hostOptionTable()) {
        if (option.name == word && (passesAccepted || !option.countedPasses)) {
            return &option;
        }
    }
    return nullptr;
}

// The option and its values as they were typed, for a refusal's line.
std::string asTyped(char** words, int count)
{
    std::string typed;
    for (int i = 0; i < count; ++i) {
        typed += (i == 0 ? "" : " ") + escapedText(words[i]);
    }
    return typed;
}

// The help text in lines of at most 78 columns, each after the indent.
void appendWrapped(std::string& out, std::string_view text, std::size_t indent)
{
    constexpr std::size_t width = 78;
    std::size_t column = indent;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!first && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    out += '\n';
}

// Edits (a letter changed, added, dropped, or two swapped) that turn one
// name into the other, after case and '_' for '-' are set aside.
std::size_t editsBetween(std::string_view typed, std::string_view name)
{
    const auto fold = [](char c) {
        return c == '_' ? '-' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    const std::size_t columns = name.size() + 1;
    std::vector<std::size_t> d((typed.size() + 1) * columns);
    for (std::size_t i = 0; i <= typed.size(); ++i) {
        for (std::size_t j = 0; j <= name.size(); ++j) {
            if (i == 0 || j == 0) {
                d[i * columns + j] = i + j;
                continue;
            }
            const bool same = fold(typed[i - 1]) == name[j - 1];
            std::size_t best = std::min({d[(i - 1) * columns + j] + 1, d[i * columns + j - 1] + 1,
                                         d[(i - 1) * columns + j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && fold(typed[i - 1]) == name[j - 2] && fold(typed[i - 2]) == name[j - 1]) {
                best = std::min(best, d[(i - 2) * columns + j - 2] + 1);
            }
            d[i * columns + j] = best;
        }
    }
    return d.back();
}

// The boot word NAME stands near: a typo of it (one edit, two in a long
// name), or it in capitals. A program's own word that happens to be as
// near goes after "--".
const HostOption* bootWordNear(std::string_view typed, bool passesAccepted)
{
    for (const HostOption& row : hostOptionTable()) {
        if (row.bootLine && (passesAccepted || !row.countedPasses)
            && editsBetween(typed, row.name) <= (row.name.size() >= 7 ? 2u : 1u)) {
            return &row;
        }
    }
    return nullptr;
}

// NAME=VALUE as the boot line takes it, two values joined by ':'.
std::string bootSyntax(const HostOption& option)
{
    std::string syntax(option.syntax);
    if (const std::size_t space = syntax.find(' '); space != std::string::npos) {
        syntax[space] = ':';
    }
    return std::string(option.name) + "=" + syntax;
}

}  // namespace

std::span<const HostOption> hostOptionTable()
{
    static const std::vector<HostOption> table = makeTable();
    return table;
}

ParsedOptions parseHostOptions(int argc, char** argv, bool passesAccepted)
{
    ParsedOptions parsed;
    parsed.programArguments = argc;
    HostOptions& options = parsed.options;
    // The first option given that only the simulated board takes.
    std::string simulatedOnly;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") {
            parsed.programArguments = i + 1;
            break;
        }
        if (word.size() < 2 || word.front() != '-') {
            parsed.programArguments = i;
            break;
        }
        const HostOption* option = optionNamed(word, passesAccepted);
        if (option == nullptr) {
            parsed.error = "unknown option " + quotedText(word);
            return parsed;
        }
        const std::string name = "--" + std::string(option->name);
        if (i + option->words >= argc) {
            parsed.error = name + ": expected " + std::string(option->syntax);
            return parsed;
        }
        std::array<std::string_view, 2> values{};
        for (int v = 0; v < option->words; ++v) {
            values[static_cast<std::size_t>(v)] = argv[i + 1 + v];
        }
        if (const std::string problem = option->set(options, std::span(values.data(), option->words));
            !problem.empty()) {
            parsed.error = name + ": " + problem;
            return parsed;
        }
        if (option->simulatedOnly && simulatedOnly.empty()) {
            simulatedOnly = asTyped(argv + i, 1 + option->words);
        }
        i += option->words;
    }
    if (options.board == BoardChoice::direct) {
        if (!simulatedOnly.empty()) {
            parsed.error = simulatedOnly + ": only the simulated board can be driven, wired or recorded this way; "
                                           "with --board direct the real board's lines and clocks are its own";
        }
        return parsed;
    }
    if (options.vcdMaxBytes && options.vcdPath.empty()) {
        parsed.error = "--vcd-max: there is no --vcd to limit";
    } else if (const std::string wiring = wiringRefusal(options); !wiring.empty()) {
        parsed.error = wiring;
    }
    return parsed;
}

std::string limitReached(const HostOptions& options, RunLimit limit)
{
    if (limit == RunLimit::until) {
        return optionSpelled(options.spelling, "until") + ": the run reached " + std::to_string(options.untilNs.value_or(0))
               + " ns of virtual time";
    }
    return optionSpelled(options.spelling, "passes") + ": the run began its "
           + std::to_string(options.passes.value_or(0)) + " passes";
}

BootWords takeBootWords(int argc, char** argv, bool passesAccepted)
{
    BootWords taken;
    HostOptions& options = taken.options;
    options.board = BoardChoice::direct;
    options.spelling = OptionSpelling::bootLine;
    // The first word given that needs the simulated board.
    std::string simulatedOnly;
    int kept = 0;
    // After "--" every word is the program's, as on the Linux host.
    bool programsOnly = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (i > 0 && !programsOnly && word == "--") {
            programsOnly = true;
            continue;
        }
        const std::size_t equals = word.find('=');
        const HostOption* option = nullptr;
        if (i > 0 && !programsOnly && equals != std::string_view::npos) {
            for (const HostOption& row : hostOptionTable()) {
                if (row.name == word.substr(0, equals) && (passesAccepted || !row.countedPasses)) {
                    option = &row;
                }
            }
            // pases=3 given to the program would leave the run uncounted,
            // the user none the wiser.
            const HostOption* near = option == nullptr ? bootWordNear(word.substr(0, equals), passesAccepted) : nullptr;
            if (near != nullptr) {
                taken.error = escapedText(word) + ": no such boot word; " + bootSyntax(*near)
                              + " is one (a program's own word goes after --)";
                return taken;
            }
        }
        if (option == nullptr) {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string typed = escapedText(word);
        if (!option->bootLine) {
            taken.error = typed + ": only the Linux host has " + optionSpelled(OptionSpelling::commandLine, option->name)
                          + "; the bare PC has no such option";
            return taken;
        }
        std::array<std::string_view, 2> values{word.substr(equals + 1), {}};
        if (option->words == 2) {
            const std::size_t colon = values[0].find(':');
            if (colon == std::string_view::npos) {
                taken.error = typed + ": expected " + bootSyntax(*option);
                return taken;
            }
            values[1] = values[0].substr(colon + 1);
            values[0] = values[0].substr(0, colon);
        }
        if (const std::string problem = option->set(options, std::span(values.data(), option->words));
            !problem.empty()) {
            taken.error = typed + ": " + problem;
            return taken;
        }
        if ((option->simulatedOnly || option->countedPasses) && simulatedOnly.empty()) {
            simulatedOnly = typed;
        }
    }
    argv[kept] = nullptr;
    taken.argc = kept;
    if (options.board == BoardChoice::direct) {
        if (!simulatedOnly.empty()) {
            taken.error = simulatedOnly + ": only the simulated board (board=sim) can be driven, wired, timed or "
                                          "have its passes counted this way; the real board's lines and clocks are "
                                          "its own";
        }
        return taken;
    }
    taken.error = wiringRefusal(options);
    return taken;
}

std::string hostUsage(const char* programName, bool passesAccepted, const char* arguments, const char* argumentsHelp)
{
    std::string usage = std::string("usage: ") + programName + " [options] [--] " + arguments + "\n";
    usage +=
        "Runs the bench program against the simulated board or the real one. The\n"
        "options are the host's; the program's own arguments follow \"--\", or\n"
        "begin at the first word that does not start with '-'.\n"
        "\n";
    constexpr std::size_t helpColumn = 25;
    for (const HostOption& option : hostOptionTable()) {
        if (option.countedPasses && !passesAccepted) {
            continue;
        }
        std::string left = "  --" + std::string(option.name);
        if (!option.syntax.empty()) {
            left += " " + std::string(option.syntax);
        }
        usage += left;
        if (left.size() + 1 > helpColumn) {
            usage += "\n" + std::string(helpColumn, ' ');
        } else {
            usage += std::string(helpColumn - left.size(), ' ');
        }
        appendWrapped(usage, option.help, helpColumn);
    }
    if (*argumentsHelp != '\0') {
        usage += "\nThe program's own arguments:\n";
        usage += argumentsHelp;
    }
    return usage;
}
