#include "programs/board-shell/command_table.h"

#include <cstring>

#include "programs/board-shell/shell_text.h"

const CommandForm commandForms[] = {
    {Verb::dioWrite, "dio", "dio write VALUE", "dio write V", "write V to the digital register's outputs (0x300)"},
    {Verb::dioSet, "dio", "dio set LINE", "dio set N", "output line N (0-7) high, writing the whole byte"},
    {Verb::dioClear, "dio", "dio clear LINE", "dio clear N", "output line N low"},
    {Verb::dioToggle, "dio", "dio toggle LINE", "dio toggle N", "output line N the other way"},
    {Verb::dioOutputs, "dio", "dio outputs", "dio outputs", "the outputs last written (no port access)"},
    {Verb::dioRead, "dio", "dio read", "dio read", "the input lines (one read of 0x300)"},
    {Verb::dioInput, "dio", "dio input LINE", "dio input N", "input line N's level: 0 or 1"},
    {Verb::ppiMode, "ppi", "ppi mode DIR DIR DIR", "ppi mode A B C", "each in or out; C is both halves"},
    {Verb::ppiRead, "ppi", "ppi read PORT", "ppi read P", "port P: a, b or c"},
    {Verb::ppiWrite, "ppi", "ppi write PORT VALUE", "ppi write P V", "V to port P's output latch"},
    {Verb::ppiBitSet, "ppi", "ppi bit BIT set", "ppi bit N set", "port C line N (0-7) high, by the bit set/reset word"},
    {Verb::ppiBitClear, "ppi", "ppi bit BIT clear", "ppi bit N clear", "port C line N low"},
    {Verb::ctrMode, "ctr", "ctr CHANNEL mode MODE", "ctr N mode M", "channel N (0-2) in mode M (0-5), binary"},
    {Verb::ctrLoad, "ctr", "ctr CHANNEL load COUNT", "ctr N load V", "count V (0 counts 65536), low then high"},
    {Verb::ctrRead, "ctr", "ctr CHANNEL read", "ctr N read", "the live count (torn if it moves between bytes)"},
    {Verb::ctrLatch, "ctr", "ctr CHANNEL latch", "ctr N latch", "the count latched first: right while counting"},
    {Verb::ctrMode0, "ctr", "ctr CHANNEL mode0", "ctr N mode0", "the channel back to mode 0"},
    {Verb::ctrStatus, "ctr", "ctr CHANNEL status", "ctr N status", "the status byte by read-back, in words"},
    {Verb::portIn, "port", "in ADDRESS", "in ADDR", "one read of ADDR in 0x300-0x30B"},
    {Verb::portOut, "port", "out ADDRESS VALUE", "out ADDR V", "one write of V to ADDR in 0x300-0x30B"},
    {Verb::wait, "script", "wait TIME", "wait T", "T in ns, us, ms or s: 1.5ms, 500 us, 2 s"},
    {Verb::print, "script", "print TEXT", "print TEXT", "show TEXT"},
    {Verb::repeat, "script", "repeat TIMES", "repeat N", "run the lines up to its end N times (scripts)"},
    {Verb::end, "script", "end", "end", "closes the latest repeat"},
    {Verb::status, "shell", "status", "status", "the checks so far and how many failed"},
    {Verb::help, "shell", "help", "help", "the groups of commands"},
    {Verb::help, "shell", "help TOPIC", "help G", "the commands of group G (or of a command word)"},
    {Verb::quit, "shell", "quit", "quit", "end the session (Ctrl-D too)"},
};
const std::size_t commandFormCount = sizeof commandForms / sizeof commandForms[0];
static_assert(sizeof commandForms / sizeof commandForms[0] <= maxCommandForms);

const CommandGroup commandGroups[] = {
    {"dio", "digital register 0x300: write set clear toggle outputs read input",
     "Lines are numbered 0-7, bit 0 the least significant, as on the pins;\n"
     "DigitalPort counts its output bits from 1, so line N is its bit N+1.\n"
     "Until dio write, the outputs are taken to be 0xFF.\n"},
    {"ppi", "8255 at 0x304-0x307: mode read write bit",
     "ppi mode clears the outputs. A write to a port set to input only loads\n"
     "its output latch; the shell says so.\n"},
    {"ctr", "8254 at 0x308-0x30B: mode load read latch mode0 status",
     "Without ctr N mode in this session, read and latch go through the\n"
     "read-back command and say that the mode is not known to the shell.\n"},
    {"port", "one raw access in 0x300-0x30B: in out",
     "Addresses are as at the default base 0x300; a board jumpered to base B\n"
     "(--base B, base=B on the bare PC) is reached at B to B+11 all the same.\n"
     "out 0x30B writes the counter's control word: a mode word stops that\n"
     "channel's count until a new count is loaded.\n"},
    {"script", "wait print repeat end",
     "repeat N ... end nest; a script is checked whole before it runs, and a\n"
     "soak (a repeat) ends with one line per check: runs and failures.\n"},
    {"shell", "status help quit",
     "Typed, a failed check is a line and the session goes on; quit or Ctrl-D\n"
     "then exits 1 if any check failed since the start.\n"},
};
const std::size_t commandGroupCount = sizeof commandGroups / sizeof commandGroups[0];

namespace {

bool sameWord(const char* word, std::size_t length, const char* text)
{
    std::size_t i = 0;
    for (; i < length; ++i) {
        if (text[i] == '\0' || text[i] != word[i]) {
            return false;
        }
    }
    return text[i] == '\0' || text[i] == ' ';
}


}  // namespace

const CommandGroup* groupNamed(const char* word, std::size_t length)
{
    for (std::size_t g = 0; g < commandGroupCount; ++g) {
        if (sameWord(word, length, commandGroups[g].name)) {
            return &commandGroups[g];
        }
    }
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        if (sameWord(word, length, commandForms[f].pattern)) {
            for (std::size_t g = 0; g < commandGroupCount; ++g) {
                if (std::strcmp(commandGroups[g].name, commandForms[f].group) == 0) {
                    return &commandGroups[g];
                }
            }
        }
    }
    return nullptr;
}
