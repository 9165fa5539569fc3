#include "programs/board-shell/shell_session.h"

#include "board/ports.h"
#include "platform/runtime.h"

namespace {

// The shell numbers lines 0-7 as the pins are labelled; DigitalPort's output
// operations count from 1.
std::uint8_t outputBit(std::uint8_t line)
{
    return static_cast<std::uint8_t>(line + 1);
}

// The 8255's bit set/reset word: bit 7 clear, the line in bits 3-1, set in
// bit 0.
std::uint8_t bitSetResetWord(std::uint8_t line, bool set)
{
    return static_cast<std::uint8_t>((line << 1) | (set ? 1 : 0));
}

// The 8254's status byte, as read-back latches it.
namespace status {
constexpr std::uint8_t out = 1 << 7;
constexpr std::uint8_t nullCount = 1 << 6;
constexpr int accessShift = 4;
constexpr int modeShift = 1;
constexpr std::uint8_t bcd = 1 << 0;
}  // namespace status

void appendStatusWords(TextLine& text, std::uint8_t byte)
{
    text.append((byte & status::out) != 0 ? "OUT high" : "OUT low");
    text.append((byte & status::nullCount) != 0 ? ", null count (new count not yet loaded)" : ", count loaded");
    static constexpr const char* accesses[] = {"latch", "LSB only", "MSB only", "LSB then MSB"};
    text.append(", ").append(accesses[(byte >> status::accessShift) & 3]);
    int mode = (byte >> status::modeShift) & 7;
    // Modes 6 and 7 are modes 2 and 3 again.
    mode = mode >= 6 ? mode - 4 : mode;
    text.append(", mode ").appendDecimal(static_cast<std::uint64_t>(mode));
    text.append((byte & status::bcd) != 0 ? ", BCD" : ", binary");
}

void appendValue(TextLine& text, Reading reading, std::uint32_t value)
{
    switch (reading) {
    case Reading::level:
        text.appendDecimal(value);
        break;
    case Reading::byte:
        text.appendHex(value, 2);
        break;
    case Reading::count:
    case Reading::none:
        text.appendHex(value, 4);
        break;
    }
}

void appendExpected(TextLine& text, Reading reading, const Expectation& expected)
{
    appendValue(text, reading, expected.low);
    if (expected.high != expected.low) {
        text.append("..");
        appendValue(text, reading, expected.high);
    }
}

void appendPlace(TextLine& text, const CommandPlace& place)
{
    text.appendEscaped(place.file).append(':').appendDecimal(place.line);
}

}  // namespace

void ShellSession::result(const char* text)
{
    if (options_.tap) {
        out_ << "# ";
    }
    out_ << text << '\n';
}

void ShellSession::printPlace(std::ostream& to, const CommandPlace& place)
{
    if (place.file == nullptr) {
        return;
    }
    TextLine text;
    appendPlace(text, place);
    to << text.text() << ": ";
}

void ShellSession::printSummary(const char* name, const char* cut)
{
    TextLine text;
    text.appendEscaped(name).append(": ").appendDecimal(tally_.checks).append(tally_.checks == 1 ? " check, " : " checks, ");
    if (tally_.failed == 0) {
        text.append("all passed");
    } else {
        text.appendDecimal(tally_.failed).append(" failed");
        if (tally_.firstFailedLine != 0) {
            text.append(" (first at line ").appendDecimal(tally_.firstFailedLine).append(')');
        }
    }
    if (tally_.refused != 0) {
        text.append("; ").appendDecimal(tally_.refused).append(tally_.refused == 1 ? " line refused" : " lines refused");
    }
    if (cut == nullptr) {
        result(text.text());
        return;
    }
    TextLine rest;
    rest.append("; cut short, the rest did not run (").appendEscaped(cut).append(')');
    out_ << (options_.tap ? "# " : "") << text.text() << rest.text() << '\n';
}

void ShellSession::finishReport(const char* cut)
{
    if (options_.tap) {
        TextLine plan;
        plan.append("1..").appendDecimal(tally_.checks);
        out_ << plan.text() << '\n';
        if (cut != nullptr) {
            TextLine bail;
            bail.append("Bail out! ").appendEscaped(cut);
            out_ << bail.text() << '\n';
        }
    }
}

Outcome ShellSession::refuseLine(const CommandPlace& place, const char* why)
{
    printPlace(err_, place);
    err_ << why << '\n';
    tally_.refused += place.file != nullptr ? 1 : 0;
    return Outcome::refused;
}

Outcome ShellSession::runLine(const char* line, std::size_t length, const CommandPlace& place)
{
    Command command;
    TextLine error;
    // A line refused from a pipe counts against the run; a typo typed does not.
    const std::uint64_t refused = place.file != nullptr ? 1 : 0;
    if (!parseLine(line, length, command, error)) {
        printPlace(err_, place);
        err_ << error.text() << '\n';
        tally_.refused += refused;
        return Outcome::refused;
    }
    if (command.verb == Verb::repeat || command.verb == Verb::end) {
        printPlace(err_, place);
        err_ << command.words.text() << ": in scripts only (board-shell FILE), checked whole before they run\n";
        tally_.refused += refused;
        return Outcome::refused;
    }
    const Outcome outcome = execute(command, place);
    tally_.refused += outcome == Outcome::refused ? refused : 0;
    return outcome;
}

Outcome ShellSession::execute(const Command& command, const CommandPlace& place)
{
    TextLine error;
    if (!admission_.admit(command, error)) {
        printPlace(err_, place);
        err_ << error.text() << '\n';
        return Outcome::refused;
    }
    if (command.verb == Verb::wait && command.nanoseconds > longestRunNs - waitedNs_) {
        printPlace(err_, place);
        err_ << command.words.text() << ": the waits would add up to more than 292 years, past what the clock holds\n";
        return Outcome::refused;
    }
    const Reading reading = readingOf(command.verb);
    if (options_.verbose && (command.verb != Verb::nothing)) {
        TextLine echo;
        if (place.file != nullptr) {
            appendPlace(echo, place);
            echo.append("  ");
        }
        echo.append(command.words.text());
        if (reading == Reading::none) {
            result(echo.text());
        } else {
            out_ << (options_.tap ? "# " : "") << echo.text() << "  -> ";
        }
    }
    if (reading == Reading::none) {
        runAction(command);
        return command.verb == Verb::quit ? Outcome::quit : Outcome::done;
    }
    const std::uint32_t value = runReading(command);
    const Expectation& expected = command.expectation;
    const bool held = !expected.present || (value >= expected.low && value <= expected.high);
    printReading(command, value, held);
    if (!expected.present) {
        return Outcome::done;
    }
    ++tally_.checks;
    if (options_.tap) {
        TextLine line;
        line.append(held ? "ok " : "not ok ").appendDecimal(tally_.checks).append(" - ");
        if (place.file != nullptr) {
            appendPlace(line, place);
            line.append(' ');
        }
        line.append(command.words.text());
        out_ << line.text() << '\n';
        if (!held) {
            TextLine got;
            got.append("  got: ");
            appendValue(got, reading, value);
            TextLine want;
            want.append("  expected: ");
            appendExpected(want, reading, expected);
            out_ << "  ---\n" << got.text() << '\n' << want.text() << "\n  ...\n";
        }
    }
    if (held) {
        return Outcome::done;
    }
    ++tally_.failed;
    if (tally_.firstFailedLine == 0) {
        tally_.firstFailedLine = place.line;
    }
    TextLine failure;
    failure.append(command.words.text()).append(" gave ");
    appendValue(failure, reading, value);
    failure.append(", expected ");
    appendExpected(failure, reading, expected);
    printPlace(err_, place);
    err_ << failure.text() << '\n';
    return Outcome::expectationFailed;
}

// The 8254's read-back: the status, then (withCount) the count, latched at
// one moment, whatever the channel's mode and access.
std::uint32_t ShellSession::readBack(std::uint8_t channel, bool withCount)
{
    using namespace counterWord;
    const auto word = static_cast<std::uint8_t>(counterWord::readBack | (withCount ? 0 : readBackSkipCount) | readBackChannel(channel));
    writePortByte(ports::counterControl, word);
    const std::uint16_t port = static_cast<std::uint16_t>(ports::counterBase + channel);
    const std::uint8_t statusByte = readPortByte(port);
    if (!withCount) {
        return statusByte;
    }
    switch ((statusByte >> status::accessShift) & 3) {
    case 1:
        return readPortByte(port);
    case 2:
        return static_cast<std::uint32_t>(readPortByte(port)) << 8;
    default: {
        const std::uint32_t low = readPortByte(port);
        return low | static_cast<std::uint32_t>(readPortByte(port)) << 8;
    }
    }
}

void ShellSession::note(const Command& command, const char* text)
{
    TextLine line;
    line.append(command.words.text()).append(": ").append(text);
    result(line.text());
}

std::uint32_t ShellSession::runReading(const Command& command)
{
    switch (command.verb) {
    case Verb::dioOutputs:
        return 0xFFu - static_cast<std::uint32_t>(digital_.inverted());
    case Verb::dioRead:
        return static_cast<std::uint32_t>(readPortByte(ports::digitalRegister));
    case Verb::dioInput:
        return digital_.isInputClear(command.line) ? 0 : 1;
    case Verb::ppiRead:
        return static_cast<std::uint32_t>(ppi_.get().read(command.port));
    case Verb::ctrRead:
    case Verb::ctrLatch:
        if (!admission_.counterMade(command.channel)) {
            if (!options_.verbose) {
                note(command, "the mode is not known to the shell (no ctr N mode yet): the count by read-back");
            }
            return readBack(command.channel, true);
        }
        return command.verb == Verb::ctrRead ? counters_[command.channel].get().read()
                                             : counters_[command.channel].get().readLatched();
    case Verb::ctrStatus:
        return readBack(command.channel, false);
    case Verb::portIn:
        return static_cast<std::uint32_t>(readPortByte(command.address));
    default:
        return 0;
    }
}

void ShellSession::runAction(const Command& command)
{
    const auto value = static_cast<std::uint8_t>(command.value);
    switch (command.verb) {
    case Verb::dioWrite:
        digital_ = DigitalPort(value);
        break;
    case Verb::dioSet:
        digital_.setBit(outputBit(command.line));
        break;
    case Verb::dioClear:
        digital_.clearBit(outputBit(command.line));
        break;
    case Verb::dioToggle:
        digital_.toggleBit(outputBit(command.line));
        break;
    case Verb::ppiMode:
        ppi_.keep(PpiPorts(command.portIn[0], command.portIn[1], command.portIn[2]));
        for (int i = 0; i < 3; ++i) {
            ppiIn_[i] = command.portIn[i];
        }
        break;
    case Verb::ppiWrite:
        ppi_.get().write(command.port, value);
        if (ppiIn_[command.port]) {
            note(command, "the port is an input: the write only loads its output latch");
        }
        break;
    case Verb::ppiBitSet:
    case Verb::ppiBitClear:
        writePortByte(ports::ppiControl, bitSetResetWord(command.line, command.verb == Verb::ppiBitSet));
        if (ppiIn_[2]) {
            note(command, "port C is an input: the bit only loads its output latch");
        }
        break;
    case Verb::ctrMode:
        counters_[command.channel].keep(CounterChannel(command.channel, command.mode));
        break;
    case Verb::ctrLoad:
        counters_[command.channel].get().load(static_cast<std::uint16_t>(command.value));
        break;
    case Verb::ctrMode0:
        counters_[command.channel].get().selectMode0();
        break;
    case Verb::portOut:
        writePortByte(command.address, value);
        break;
    case Verb::wait:
        waitedNs_ += command.nanoseconds;
        waitMicroseconds(waitedMicroseconds(command.nanoseconds));
        break;
    case Verb::print: {
        if (options_.tap) {
            out_ << "# ";
        }
        for (std::size_t i = 0; i < command.textLength; ++i) {
            out_.put(command.text[i]);
        }
        out_.put('\n');
        break;
    }
    case Verb::status: {
        TextLine text;
        text.appendDecimal(tally_.checks).append(tally_.checks == 1 ? " check, " : " checks, ");
        text.appendDecimal(tally_.failed).append(" failed");
        result(text.text());
        break;
    }
    case Verb::help:
        printHelp(command);
        break;
    default:
        break;
    }
}

void ShellSession::printReading(const Command& command, std::uint32_t value, bool held)
{
    const Reading reading = readingOf(command.verb);
    TextLine text;
    appendValue(text, reading, value);
    if (reading == Reading::byte) {
        text.append(' ').appendBits(static_cast<std::uint8_t>(value));
    } else if (reading == Reading::count) {
        text.append(" (").appendDecimal(value).append(')');
    }
    if (command.verb == Verb::ctrStatus) {
        text.append("  ");
        appendStatusWords(text, static_cast<std::uint8_t>(value));
    }
    if (options_.verbose) {
        if (command.verb == Verb::ctrRead || command.verb == Verb::ctrLatch) {
            if (!admission_.counterMade(command.channel)) {
                text.append("  (by read-back: the mode is not known to the shell)");
            }
        }
        if (command.expectation.present) {
            text.append(command.expectation.high == command.expectation.low ? "  == " : "  in ");
            appendExpected(text, reading, command.expectation);
            text.append(held ? " ok" : " FAILED");
        }
        out_ << text.text() << '\n';
        return;
    }
    result(text.text());
}
