/*
 * Carries out parsed commands on the board's drivers and prints what they read. runLine serves
 * typed lines, and execute serves both typed lines and scripts. kept_ must admit each command
 * first. After that, a command with no reading is performed by runAction. A reading comes from
 * runReading, is printed, and is compared with the command's expectation. digital_, ppi_ and
 * counters_ keep driver state from one command to the next.
 */
#include "board-shell/shell_session.h"

#include "board/ports.h"
#include "platform/runtime.h"

namespace {

// The shell numbers lines 0-7 as the pins are labelled; DigitalPort's output
// operations count from 1.
std::uint8_t outputBit(std::uint8_t line)
{
    return static_cast<std::uint8_t>(line + 1);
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

}  // namespace

void ShellSession::printPlace(const CommandPlace& place)
{
    // Typed lines carry no file, so their messages have no place prefix.
    if (place.file == nullptr) {
        return;
    }
    TextLine text;
    text.append(place.file).append(':').appendDecimal(place.line).append(": ");
    out_ << text.text();
}

Outcome ShellSession::runLine(const char* line, std::size_t length)
{
    Command command;
    TextLine error;
    if (!parseLine(line, length, command, error)) {
        out_ << error.text() << '\n';
        return Outcome::refused;
    }
    return execute(command, CommandPlace{});
}

Outcome ShellSession::execute(const Command& command, const CommandPlace& place)
{
    TextLine error;
    if (!kept_.admit(command, error)) {
        printPlace(place);
        out_ << error.text() << '\n';
        return Outcome::refused;
    }
    const Reading reading = readingOf(command.verb);
    if (reading == Reading::none) {
        runAction(command);
        // quit runs as an action like the others; only its outcome differs.
        return command.verb == Verb::quit ? Outcome::quit : Outcome::done;
    }
    const std::uint32_t value = runReading(command);
    printReading(reading, value);
    const Expectation& expected = command.expectation;
    // Without an expectation any value passes; with one, low and high are both inclusive.
    if (!expected.present || (value >= expected.low && value <= expected.high)) {
        return Outcome::done;
    }
    // The report quotes the command's words, the value read and the expected value, each in the
    // reading's format. It adds ..high only for a range.
    TextLine failure;
    failure.append(command.words.text()).append(" gave ");
    appendValue(failure, reading, value);
    failure.append(", expected ");
    appendValue(failure, reading, expected.low);
    if (expected.high != expected.low) {
        failure.append("..");
        appendValue(failure, reading, expected.high);
    }
    printPlace(place);
    out_ << failure.text() << '\n';
    return Outcome::expectationFailed;
}

std::uint32_t ShellSession::runReading(const Command& command)
{
    switch (command.verb) {
    case Verb::dioOutputs:
        // 0xFF minus inverted() flips each bit of a byte: 0x0F gives 0xF0.
        return 0xFFu - static_cast<std::uint32_t>(digital_.inverted());
    case Verb::dioRead:
        return static_cast<std::uint32_t>(readPortByte(ports::digitalRegister));
    case Verb::dioInput:
        return digital_.isInputClear(command.line) ? 0 : 1;
    case Verb::ppiRead:
        return static_cast<std::uint32_t>(ppi_.get().read(command.port));
    case Verb::ctrRead:
        return counters_[command.channel].get().read();
    case Verb::ctrLatch:
        return counters_[command.channel].get().readLatched();
    case Verb::portIn:
        return static_cast<std::uint32_t>(readPortByte(command.address));
    default:
        return 0;
    }
}

void ShellSession::runAction(const Command& command)
{
    // Narrowed to a byte for the byte commands; ctrLoad reads the full command.value instead, up
    // to 0xFFFF.
    const auto value = static_cast<std::uint8_t>(command.value);
    switch (command.verb) {
    case Verb::dioWrite:
        // A dio write replaces the whole port state with one built from the byte.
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
        break;
    case Verb::ppiWrite:
        ppi_.get().write(command.port, value);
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
        waitMicroseconds(waitedMicroseconds(command.nanoseconds));
        break;
    case Verb::print:
        // The text is not terminated, so it is written by its length and then ended with a line
        // end.
        for (std::size_t i = 0; i < command.textLength; ++i) {
            out_.put(command.text[i]);
        }
        out_.put('\n');
        break;
    case Verb::help:
        out_ << shellHelp;
        break;
    default:
        break;
    }
}

void ShellSession::printReading(Reading reading, std::uint32_t value)
{
    TextLine text;
    appendValue(text, reading, value);
    // A byte is followed by its bits, and a count by its decimal value in parentheses.
    if (reading == Reading::byte) {
        text.append(' ').appendBits(static_cast<std::uint8_t>(value));
    } else if (reading == Reading::count) {
        text.append(" (").appendDecimal(value).append(')');
    }
    out_ << text.text() << '\n';
}
