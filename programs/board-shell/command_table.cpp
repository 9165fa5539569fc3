#include "programs/board-shell/command_table.h"

#include "board/ports.h"
#include "board/ppi_handshake.h"
#include "programs/board-shell/command_actions.h"
#include "text/duration.h"

namespace {

using A = CommandActions;
using enum Slot;

constexpr const char* portLetters[] = {"a", "b", "c"};
constexpr const char* directions[] = {"in", "out"};  // index 0 is in
// Ports A and B in the strobed modes too, in ppiHandshake::PortUse's order;
// only port A goes both ways.
constexpr const char* portUses[] = {"in", "out", "strobed-in", "strobed-out", "both"};

// The board's ports as the register map has them; the parser adds where a
// moved board sits on the bus.
constexpr Range boardPorts{ports::boardFirst, ports::boardLast, "the board's 0x300-0x30B"};
static_assert(ports::boardFirst == 0x300 && ports::boardLast == 0x30B, "say the new ports in boardPorts");

template <std::uint8_t Command::*Field>
void storeByte(Command& command, std::uint32_t value)
{
    command.*Field = static_cast<std::uint8_t>(value);
}

template <std::size_t Port>
void storeDirection(Command& command, std::uint32_t choice)
{
    command.portIn[Port] = choice == 0;
}

template <std::size_t Port>
void storePortUse(Command& command, std::uint32_t choice)
{
    using ppiHandshake::PortUse;
    const auto use = static_cast<PortUse>(choice);
    command.portIn[Port] = use == PortUse::input || use == PortUse::strobedInput;
    command.portUse[Port] = static_cast<std::uint8_t>(choice);
}

void storeValue(Command& command, std::uint32_t value)
{
    command.value = value;
}

void storeAddress(Command& command, std::uint32_t value)
{
    command.address = static_cast<std::uint16_t>(value);
}

constexpr SlotKind slotKinds[] = {
    {value, "value", "V", SlotReading::number, {0, 0xFF, "0x00-0xFF"}, nullptr, storeValue},
    {count, "count", "V", SlotReading::number, {0, 0xFFFF, "0-65535 (0 counts 65536)"}, nullptr, storeValue},
    {times, "count", "N", SlotReading::number, {1, 0xFFFFFFFF, "1-4294967295"}, nullptr, storeValue},
    {line, "line", "N", SlotReading::number, {0, 7, "0-7"}, nullptr, storeByte<&Command::line>},
    {channel, "channel", "N", SlotReading::number, {0, 2, "0-2"}, nullptr, storeByte<&Command::channel>},
    {mode, "mode", "M", SlotReading::number, {0, 5, "0-5"}, nullptr, storeByte<&Command::mode>},
    {address, "port", "ADDR", SlotReading::number, boardPorts, nullptr, storeAddress},
    {port, "port", "P", SlotReading::choice, {0, 2, nullptr}, portLetters, storeByte<&Command::port>},
    {directionA, "direction", "A", SlotReading::choice, {0, 4, nullptr}, portUses, storePortUse<0>},
    {directionB, "direction", "B", SlotReading::choice, {0, 3, nullptr}, portUses, storePortUse<1>},
    {directionC, "direction", "C", SlotReading::choice, {0, 1, nullptr}, directions, storeDirection<2>},
    {Slot::time, "time", "T", SlotReading::time, {0, 0, durationExamples}, nullptr, nullptr},
    {text, "text", "TEXT", SlotReading::text, {0, 0, nullptr}, nullptr, nullptr},
    {topic, "group", "G", SlotReading::topic, {0, 0, nullptr}, nullptr, nullptr},
};

}  // namespace

const CommandForm commandForms[] = {
    {Verb::dioWrite, "dio", {"dio", "write", value}, Reading::none, A::dioWrite,
     "write V to the digital register's outputs (0x300)"},
    {Verb::dioSet, "dio", {"dio", "set", line}, Reading::none, A::dioSet,
     "output line N (0-7) high, writing the whole byte"},
    {Verb::dioClear, "dio", {"dio", "clear", line}, Reading::none, A::dioClear, "output line N low"},
    {Verb::dioToggle, "dio", {"dio", "toggle", line}, Reading::none, A::dioToggle, "output line N the other way"},
    {Verb::dioOutputs, "dio", {"dio", "outputs"}, Reading::byte, A::dioOutputs,
     "the outputs last written (no port access)"},
    {Verb::dioRead, "dio", {"dio", "read"}, Reading::byte, A::dioRead, "the input lines (one read of 0x300)"},
    {Verb::dioInput, "dio", {"dio", "input", line}, Reading::level, A::dioInput, "input line N's level: 0 or 1"},
    {Verb::ppiMode, "ppi", {"ppi", "mode", directionA, directionB, directionC}, Reading::none, A::ppiMode,
     "in or out; A, B strobed-in or strobed-out; A both"},
    {Verb::ppiRead, "ppi", {"ppi", "read", port}, Reading::byte, A::ppiRead, "port P: a, b or c"},
    {Verb::ppiWrite, "ppi", {"ppi", "write", port, value}, Reading::none, A::ppiWrite, "V to port P's output latch"},
    {Verb::ppiBitSet, "ppi", {"ppi", "bit", line, "set"}, Reading::none, A::ppiBitSet,
     "port C line N (0-7) high, by the bit set/reset word"},
    {Verb::ppiBitClear, "ppi", {"ppi", "bit", line, "clear"}, Reading::none, A::ppiBitClear, "port C line N low"},
    {Verb::ctrMode, "ctr", {"ctr", channel, "mode", mode}, Reading::none, A::ctrMode,
     "channel N (0-2) in mode M (0-5), binary"},
    {Verb::ctrLoad, "ctr", {"ctr", channel, "load", count}, Reading::none, A::ctrLoad,
     "count V (0 counts 65536), low then high"},
    {Verb::ctrRead, "ctr", {"ctr", channel, "read"}, Reading::count, A::ctrRead,
     "the live count (torn if it moves between bytes)"},
    {Verb::ctrLatch, "ctr", {"ctr", channel, "latch"}, Reading::count, A::ctrLatch,
     "the count latched first: right while counting"},
    {Verb::ctrMode0, "ctr", {"ctr", channel, "mode0"}, Reading::none, A::ctrMode0, "the channel back to mode 0"},
    {Verb::ctrStatus, "ctr", {"ctr", channel, "status"}, Reading::byte, A::ctrStatus,
     "the status byte by read-back, in words"},
    {Verb::portIn, "port", {"in", address}, Reading::byte, A::portIn, "one read of ADDR in 0x300-0x30B"},
    {Verb::portOut, "port", {"out", address, value}, Reading::none, A::portOut,
     "one write of V to ADDR in 0x300-0x30B"},
    {Verb::wait, "script", {"wait", Slot::time}, Reading::none, A::wait, "T in ns, us, ms or s: 1.5ms, 500 us, 2 s"},
    {Verb::print, "script", {"print", text}, Reading::none, A::print, "show TEXT"},
    {Verb::repeat, "script", {"repeat", times}, Reading::none, nullptr,
     "run the lines up to its end N times (scripts)"},
    {Verb::end, "script", {"end"}, Reading::none, nullptr, "closes the latest repeat"},
    {Verb::status, "shell", {"status"}, Reading::none, A::status, "the checks so far and how many failed"},
    {Verb::help, "shell", {"help"}, Reading::none, A::help, "the groups of commands"},
    {Verb::help, "shell", {"help", topic}, Reading::none, A::help,
     "the commands of group G (or of a command word)"},
    {Verb::quit, "shell", {"quit"}, Reading::none, nullptr, "end the session (Ctrl-D too)"},
};
const std::size_t commandFormCount = sizeof commandForms / sizeof commandForms[0];
static_assert(sizeof commandForms / sizeof commandForms[0] <= maxCommandForms);

const CommandGroup commandGroups[] = {
    {"dio", "digital register 0x300",
     "Lines are numbered 0-7, bit 0 the least significant, as on the pins;\n"
     "DigitalPort counts its output bits from 1, so line N is its bit N+1.\n"
     "Until dio write, the outputs are taken to be 0xFF.\n"},
    {"ppi", "8255 at 0x304-0x307",
     "ppi mode clears the outputs. A write to a port set to input only loads\n"
     "its output latch; the shell says so. Strobed (mode 1) and both (mode 2)\n"
     "put the handshake on port C: ppi read c gives its status in words, and\n"
     "ppi bit 4, 6 (A) and 2 (B) set or clear INTE.\n"},
    {"ctr", "8254 at 0x308-0x30B",
     "Without ctr N mode in this session, read and latch go through the\n"
     "read-back command and say that the mode is not known to the shell.\n"},
    {"port", "one raw access in 0x300-0x30B",
     "Addresses are as at the default base 0x300; a board jumpered to base B\n"
     "(--base B, base=B on the bare PC) is reached at B to B+11 all the same.\n"
     "out 0x30B writes the counter's control word: a mode word stops that\n"
     "channel's count until a new count is loaded.\n"},
    {"script", "",
     "repeat N ... end nest; a script is checked whole before it runs, and a\n"
     "soak (a repeat) ends with one line per check: runs and failures.\n"},
    {"shell", "",
     "Typed, a failed check is a line and the session goes on; quit or Ctrl-D\n"
     "then exits 1 if any check failed since the start.\n"},
};
const std::size_t commandGroupCount = sizeof commandGroups / sizeof commandGroups[0];

const SlotKind& slotKind(Slot slot)
{
    for (const SlotKind& kind : slotKinds) {
        if (kind.slot == slot) {
            return kind;
        }
    }
    return slotKinds[0];
}

const char* commandWord(const CommandForm& form)
{
    for (const PatternWord& part : form.pattern) {
        if (part.keyword != nullptr && std::string_view(part.keyword) != form.group) {
            return part.keyword;
        }
    }
    return form.group;
}

const CommandGroup* groupNamed(std::string_view word)
{
    for (std::size_t g = 0; g < commandGroupCount; ++g) {
        if (word == commandGroups[g].name) {
            return &commandGroups[g];
        }
    }
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        if (word == commandForms[f].pattern[0].keyword) {
            return groupNamed(commandForms[f].group);
        }
    }
    return nullptr;
}
