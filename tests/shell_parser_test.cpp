#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "platform/board_offset.h"
#include "platform/runtime.h"
#include "programs/board-shell/shell_completion.h"
#include "programs/board-shell/shell_parser.h"

// The table names each command's action, so the engine is linked whole; the
// port operations are the recorder's, which fails any access, and a wait
// fails too: parsing touches nothing.
void waitMicroseconds(std::uint64_t)
{
    ADD_FAILURE() << "the parser waited";
}

namespace {

const char* verbName(Verb verb)
{
    switch (verb) {
    case Verb::nothing: return "nothing";
    case Verb::dioWrite: return "dioWrite";
    case Verb::dioSet: return "dioSet";
    case Verb::dioClear: return "dioClear";
    case Verb::dioToggle: return "dioToggle";
    case Verb::dioOutputs: return "dioOutputs";
    case Verb::dioRead: return "dioRead";
    case Verb::dioInput: return "dioInput";
    case Verb::ppiMode: return "ppiMode";
    case Verb::ppiRead: return "ppiRead";
    case Verb::ppiWrite: return "ppiWrite";
    case Verb::ppiBitSet: return "ppiBitSet";
    case Verb::ppiBitClear: return "ppiBitClear";
    case Verb::ctrMode: return "ctrMode";
    case Verb::ctrLoad: return "ctrLoad";
    case Verb::ctrRead: return "ctrRead";
    case Verb::ctrLatch: return "ctrLatch";
    case Verb::ctrMode0: return "ctrMode0";
    case Verb::ctrStatus: return "ctrStatus";
    case Verb::portIn: return "portIn";
    case Verb::portOut: return "portOut";
    case Verb::wait: return "wait";
    case Verb::print: return "print";
    case Verb::repeat: return "repeat";
    case Verb::end: return "end";
    case Verb::status: return "status";
    case Verb::help: return "help";
    case Verb::quit: return "quit";
    }
    return "?";
}

// Every field, so a row shows at once which one a fault moved.
std::string describe(const Command& c)
{
    std::ostringstream text;
    text << verbName(c.verb) << " value=" << c.value << " address=" << c.address << " line=" << int{c.line}
         << " port=" << int{c.port} << " channel=" << int{c.channel} << " mode=" << int{c.mode} << " in="
         << c.portIn[0] << c.portIn[1] << c.portIn[2] << " ns=" << c.nanoseconds << " text='"
         << std::string(c.text == nullptr ? "" : std::string(c.text, c.textLength)) << "'";
    if (c.expectation.present) {
        text << " expect=" << c.expectation.low << ".." << c.expectation.high;
    }
    text << " words='" << c.words.text() << "'";
    return text.str();
}

TEST(ShellParser, LinesAndTheirCommandsOrErrors)
{
    struct Case {
        const char* line;
        const char* parsed;  // describe() of the command, or the exact error
    } const cases[] = {
        // Blank lines and comments are nothing.
        {"", "nothing value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words=''"},
        {"   \t ", "nothing value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words=''"},
        {"# dio write 1", "nothing value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words=''"},
        // The digital register; numbers decimal or 0x hex.
        {"dio write 0x5a", "dioWrite value=90 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='dio write 0x5a'"},
        {"  dio   write 255  # all high", "dioWrite value=255 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='dio write 255'"},
        {"dio set 7", "dioSet value=0 address=0 line=7 port=0 channel=0 mode=0 in=000 ns=0 text='' words='dio set 7'"},
        {"dio clear 0", "dioClear value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='dio clear 0'"},
        {"dio toggle 0x3", "dioToggle value=0 address=0 line=3 port=0 channel=0 mode=0 in=000 ns=0 text='' words='dio toggle 0x3'"},
        {"dio outputs == 0xA5", "dioOutputs value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' expect=165..165 words='dio outputs'"},
        {"dio read in 0x10..0x1F", "dioRead value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' expect=16..31 words='dio read'"},
        {"dio input 6 == 1", "dioInput value=0 address=0 line=6 port=0 channel=0 mode=0 in=000 ns=0 text='' expect=1..1 words='dio input 6'"},
        // The parallel interface.
        {"ppi mode in out in", "ppiMode value=0 address=0 line=0 port=0 channel=0 mode=0 in=101 ns=0 text='' words='ppi mode in out in'"},
        {"ppi read c", "ppiRead value=0 address=0 line=0 port=2 channel=0 mode=0 in=000 ns=0 text='' words='ppi read c'"},
        {"ppi write b 0x41", "ppiWrite value=65 address=0 line=0 port=1 channel=0 mode=0 in=000 ns=0 text='' words='ppi write b 0x41'"},
        // The counter channels.
        {"ctr 2 mode 5", "ctrMode value=0 address=0 line=0 port=0 channel=2 mode=5 in=000 ns=0 text='' words='ctr 2 mode 5'"},
        {"ctr 1 load 65535", "ctrLoad value=65535 address=0 line=0 port=0 channel=1 mode=0 in=000 ns=0 text='' words='ctr 1 load 65535'"},
        {"ctr 0 read == 0", "ctrRead value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' expect=0..0 words='ctr 0 read'"},
        {"ctr 0 latch in 900..1000", "ctrLatch value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' expect=900..1000 words='ctr 0 latch'"},
        {"ctr 1 mode0", "ctrMode0 value=0 address=0 line=0 port=0 channel=1 mode=0 in=000 ns=0 text='' words='ctr 1 mode0'"},
        // Raw accesses: the board's twelve ports, both ends included.
        {"in 0x300", "portIn value=0 address=768 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='in 0x300'"},
        {"in 0x30B in 0x30..0x70", "portIn value=0 address=779 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' expect=48..112 words='in 0x30B'"},
        {"out 779 0xE4", "portOut value=228 address=779 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='out 779 0xE4'"},
        // Time, with or without a space before the unit.
        {"wait 500us", "wait value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=500000 text='' words='wait 500us'"},
        {"wait 20 ms", "wait value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=20000000 text='' words='wait 20 ms'"},
        {"wait 1.5ms", "wait value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=1500000 text='' words='wait 1.5ms'"},
        {"wait 2\ts", "wait value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=2000000000 text='' words='wait 2 s'"},
        {"wait 250ns", "wait value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=250 text='' words='wait 250ns'"},
        {"wait 4294967295s", "wait value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=4294967295000000000 text='' words='wait 4294967295s'"},
        // print keeps the text's own spacing, up to a comment.
        {"print  walking 1:  B to A   # cable 1", "print value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='walking 1:  B to A' words='print'"},
        {"print", "print value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='print'"},
        {"help", "help value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='help'"},
        {"help ctr", "help value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='ctr' words='help ctr'"},
        {"help in", "help value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='in' words='help in'"},
        // The commands added with the table.
        {"ppi bit 7 set", "ppiBitSet value=0 address=0 line=7 port=0 channel=0 mode=0 in=000 ns=0 text='' words='ppi bit 7 set'"},
        {"ppi bit 0 clear", "ppiBitClear value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='ppi bit 0 clear'"},
        {"ctr 2 status == 0x36", "ctrStatus value=0 address=0 line=0 port=0 channel=2 mode=0 in=000 ns=0 text='' expect=54..54 words='ctr 2 status'"},
        {"repeat 1000", "repeat value=1000 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='repeat 1000'"},
        {"end", "end value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='end'"},
        {"status", "status value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='status'"},
        {"quit\r\n", "quit value=0 address=0 line=0 port=0 channel=0 mode=0 in=000 ns=0 text='' words='quit'"},

        // Errors: one line naming the word.
        {"frob 1", "unknown command 'frob' (help lists them)"},
        {"DIO write 1", "unknown command 'DIO' (help lists them)"},
        {"dio", "dio: missing operation (write, set, clear, toggle, outputs, read or input)"},
        {"dio sett 3", "dio: unknown operation 'sett' (write, set, clear, toggle, outputs, read or input)"},
        {"dio set", "dio set: missing line (0-7)"},
        {"dio set 8", "dio set: line '8' is outside 0-7"},
        {"dio set 3 4", "dio set 3: unexpected '4'"},
        {"dio write 256", "dio write: value '256' is outside 0x00-0xFF"},
        {"dio write 0x", "dio write: bad number '0x' (decimal, or hex after 0x)"},
        {"dio write 0x1G", "dio write: bad number '0x1G' (decimal, or hex after 0x)"},
        {"dio write -1", "dio write: bad number '-1' (decimal, or hex after 0x)"},
        {"dio write 4294967296", "dio write: number '4294967296' is too large"},
        {"dio write 1 == 1", "dio write 1: unexpected '=='"},
        {"dio input 3 == 2", "dio input 3: expected '2' is outside 0-1"},
        {"ppi mode in out", "ppi mode in out: missing direction (in or out)"},
        {"ppi mode in up out", "ppi mode in: unknown direction 'up' (in, out, strobed-in or strobed-out)"},
        {"ppi mode in out both", "ppi mode in out: unknown direction 'both' (in or out)"},
        {"ppi read d", "ppi read: unknown port 'd' (a, b or c)"},
        {"ppi read", "ppi read: missing port (a, b or c)"},
        {"ppi read a ==", "ppi read a: missing value after '=='"},
        {"ppi read a == 0x100", "ppi read a: expected '0x100' is outside 0x00-0xFF"},
        {"ppi read a in 5..3", "ppi read a: range '5..3' is empty"},
        {"ppi read a in 3..", "ppi read a: bad range '3..' (LO..HI)"},
        {"ppi read a in 3", "ppi read a: bad range '3' (LO..HI)"},
        {"ppi read a in 0..256", "ppi read a: range '0..256' reaches beyond 0x00-0xFF"},
        {"ppi read a == 1 2", "ppi read a: unexpected '2'"},
        {"ppi write a", "ppi write a: missing value (0x00-0xFF)"},
        {"ctr 3 read", "ctr: channel '3' is outside 0-2"},
        {"ctr 0 mode 6", "ctr 0 mode: mode '6' is outside 0-5"},
        {"ctr 0 load 65536", "ctr 0 load: count '65536' is outside 0-65535 (0 counts 65536)"},
        {"ctr 0 start", "ctr 0: unknown operation 'start' (mode, load, read, latch, mode0 or status)"},
        {"ctr 0", "ctr 0: missing operation (mode, load, read, latch, mode0 or status)"},
        {"ctr 0 latch == 0x10000", "ctr 0 latch: expected '0x10000' is outside 0-65535 (0 counts 65536)"},
        {"in 0x2FF", "in: port '0x2FF' is outside the board's 0x300-0x30B"},
        {"in 0x30C", "in: port '0x30C' is outside the board's 0x300-0x30B"},
        {"out 0x3F8 0x41", "out: port '0x3F8' is outside the board's 0x300-0x30B"},
        {"out 0x305 0x141", "out 0x305: value '0x141' is outside 0x00-0xFF"},
        {"wait", "wait: missing time (such as 1.5ms, 500 us or 2 s)"},
        {"wait 2 ms == 1", "wait 2 ms: unexpected '=='"},
        {"wait 10", "wait 10: time '10' needs a unit (ns, us, ms or s)"},
        {"wait 10 min", "wait 10 min: time '10 min' has no unit of ns, us, ms or s"},
        {"wait 10min", "wait 10min: time '10min' has no unit of ns, us, ms or s"},
        {"wait 0x2s", "wait 0x2s: time '0x2s' has no unit of ns, us, ms or s"},
        {"wait ms", "wait ms: time 'ms' is not a time (such as 1.5ms, 500 us or 2 s)"},
        {"wait 0.5ns", "wait 0.5ns: time '0.5ns' is finer than 1 ns"},
        {"wait 18446744074s", "wait 18446744074s: time '18446744074s' is longer than 584 years, the longest time there is"},
        {"wait 1s 2", "wait 1s: unexpected '2'"},
        {"help me", "help: unknown group 'me' (dio, ppi, ctr, port, script or shell)"},
        {"help ctr 2", "help ctr: unexpected '2'"},
        {"ppi bit 8 set", "ppi bit: line '8' is outside 0-7"},
        {"ppi bit 3", "ppi bit 3: missing operation (set or clear)"},
        {"ppi bit 3 on", "ppi bit 3: unknown operation 'on' (set or clear)"},
        {"ppi frob", "ppi: unknown operation 'frob' (mode, read, write or bit)"},
        {"ctr 0 status == 256", "ctr 0 status: expected '256' is outside 0x00-0xFF"},
        {"repeat 0", "repeat: count '0' is outside 1-4294967295"},
        {"repeat", "repeat: missing count (1-4294967295)"},
        {"end 2", "end: unexpected '2'"},
        // Control characters refuse the line, shown escaped with their column;
        // a NUL first among them (the line is given by length, not ended by it).
        {"print \x1B[?1049h", "column 7: control character \\x1B (a line holds printable text only)"},
        {"dio write\x07 1", "column 10: control character \\x07 (a line holds printable text only)"},
        {"# \x7F in a comment", "column 3: control character \\x7F (a line holds printable text only)"},
        {"dio\rwrite 1", "column 4: control character \\r (a line holds printable text only)"},
        {"dio write 0123456789012345678901234567890123",
         "dio write: number '012345678901234567890123...' is too large"},
        {"ctr 0 latch in 1..2 3 4 5", "ctr 0 latch: unexpected '3'"},
        {"ctr 0 latch in 1..2 3 4 5 6", "too many words from '6' on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Command command;
        TextLine error;
        const bool ok = parseLine(c.line, std::strlen(c.line), command, error);
        EXPECT_EQ(ok ? describe(command) : std::string(error.text()), c.parsed);
        EXPECT_EQ(ok, error.empty());
    }
}

// A NUL inside the line is a control character like any other: every keyword
// compared against a word holding one stays within its own text (this read
// past the keyword under AddressSanitizer).
TEST(ShellParser, ANulInAWordIsRefusedWithItsColumn)
{
    for (const char* keyword : {"in", "out", "dio", "ppi", "ctr", "wait", "print", "help", "quit"}) {
        std::string line = keyword;
        line.insert(1, 1, '\0');
        line += " 0x300";
        Command command;
        TextLine error;
        EXPECT_FALSE(parseLine(line.data(), line.size(), command, error)) << keyword;
        EXPECT_STREQ(error.text(), "column 2: control character \\x00 (a line holds printable text only)") << keyword;
    }
}

// Tab completes the words a line may go on with, from the same table.
TEST(ShellParser, CompletionOffersTheNextWords)
{
    struct Case {
        const char* line;
        const char* offered;
    } const cases[] = {
        {"", "dio ppi ctr in out wait print repeat end status help quit"},
        {"d", "dio"},
        {"dio ", "write set clear toggle outputs read input"},
        {"dio t", "toggle"},
        {"ctr 1 ", "mode load read latch mode0 status"},
        {"ctr 1 mo", "mode mode0"},
        {"ppi mode ", "in out strobed-in strobed-out both"},
        {"ppi mode in ", "in out strobed-in strobed-out"},
        {"ppi bit 3 ", "set clear"},
        {"help ", "dio ppi ctr port script shell"},
        {"help s", "script shell"},
        {"frob ", ""},
        {"dio write ", ""},
    };
    for (const Case& c : cases) {
        std::string offered;
        completeLine(c.line, std::strlen(c.line),
                     [](const char* word, void* context) {
                         auto& text = *static_cast<std::string*>(context);
                         text += (text.empty() ? "" : " ") + std::string(word);
                     },
                     &offered);
        EXPECT_EQ(offered, c.offered) << "'" << c.line << "'";
    }
}

// A script line is not NUL-terminated: the parser stops at its length.
TEST(ShellParser, StopsAtTheGivenLength)
{
    const char text[] = "dio set 3\ndio set 4";
    Command command;
    TextLine error;
    ASSERT_TRUE(parseLine(text, 9, command, error)) << error.text();
    EXPECT_EQ(command.line, 3);
    EXPECT_STREQ(command.words.text(), "dio set 3");
}

// At --base 0x280 in and out still name the registers as at the default
// base (the host moves them); the refusal says where the board is on the bus.
TEST(ShellParser, InAndOutNameTheRegistersWhereverTheBoardIs)
{
    struct Case {
        const char* line;
        const char* error;  // nullptr: parsed, the address as typed
        int address;
    } const cases[] = {
        {"in 0x300", nullptr, 0x300},
        {"out 0x30B 0x36", nullptr, 0x30B},
        {"in 0x284", "in: port '0x284' is outside the board's 0x300-0x30B (its registers as at base 0x300; on the bus "
                     "at 0x280-0x28B)", 0},
        {"out 0x30C 0", "out: port '0x30C' is outside the board's 0x300-0x30B (its registers as at base 0x300; on "
                        "the bus at 0x280-0x28B)", 0},
    };
    useBoardBase(0x280);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Command command;
        TextLine error;
        const bool ok = parseLine(c.line, std::strlen(c.line), command, error);
        EXPECT_EQ(ok, c.error == nullptr);
        if (ok) {
            EXPECT_EQ(command.address, c.address);
        } else {
            EXPECT_STREQ(error.text(), c.error);
        }
    }
    useBoardBase(boardBase::standard);
}

}  // namespace
