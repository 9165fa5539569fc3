#include "programs/board-shell/shell_session.h"

#include "board/ports.h"
#include "board/ppi_handshake.h"
#include "platform/runtime.h"
#include "programs/board-shell/command_actions.h"

namespace {

// The shell numbers lines 0-7 as the pins are labelled; DigitalPort's output
// operations count from 1.
std::uint8_t outputBit(std::uint8_t line)
{
    return static_cast<std::uint8_t>(line + 1);
}

void appendStatusWords(TextLine& text, std::uint8_t byte)
{
    text.append((byte & counterStatus::out) != 0 ? "OUT high" : "OUT low");
    text.append((byte & counterStatus::nullCount) != 0 ? ", null count (new count not yet loaded)" : ", count loaded");
    static constexpr const char* accesses[] = {"latch", "LSB only", "MSB only", "LSB then MSB"};
    text.append(", ").append(accesses[counterStatus::access(byte) >> counterStatus::accessShift]);
    text.append(", mode ").appendDecimal(static_cast<std::uint64_t>(counterStatus::mode(byte)));
    text.append((byte & counterStatus::bcd) != 0 ? ", BCD" : ", binary");
}

// Port C's status in a strobed mode, side by side: what each handshake
// line and INTE stand at.
void appendHandshakeWords(TextLine& text, std::uint8_t modeWord, std::uint8_t status)
{
    using namespace ppiHandshake;
    const auto flag = [&text, status](const char* name, std::uint8_t bit) {
        text.append(name).append((status & bit) != 0 ? " 1" : " 0");
    };
    const int groupA = (modeWord >> 5) & 3;
    const bool aIn = (modeWord & (1 << 4)) != 0;
    const char* separator = "";
    if (groupA != 0) {
        text.append("A ").append(groupA >= 2 ? "both" : aIn ? "strobed-in" : "strobed-out").append(": ");
        if (groupA >= 2 || !aIn) {
            text.append((status & outputEmptyA) != 0 ? "OBF high (empty), " : "OBF low (full), ");
            flag(groupA >= 2 ? "INTE1" : "INTE", inteAOut);
            text.append(", ");
        }
        if (groupA >= 2 || aIn) {
            flag("IBF", inputFullA);
            text.append(", ");
            flag(groupA >= 2 ? "INTE2" : "INTE", inteAIn);
            text.append(", ");
        }
        flag("INTR", intrA);
        separator = "; ";
    }
    if ((modeWord & (1 << 2)) != 0) {
        const bool bIn = (modeWord & (1 << 1)) != 0;
        text.append(separator).append("B ").append(bIn ? "strobed-in: " : "strobed-out: ");
        if (bIn) {
            flag("IBF", bufferFullB);
        } else {
            text.append((status & bufferFullB) != 0 ? "OBF high (empty)" : "OBF low (full)");
        }
        text.append(", ");
        flag("INTE", inteB);
        text.append(", ");
        flag("INTR", intrB);
    }
}

}  // namespace

Outcome ShellSession::runLine(const char* line, std::size_t length, const CommandPlace& place)
{
    Command command;
    TextLine error;
    if (!parseLine(line, length, command, error)) {
        return refuse(place, error.text());
    }
    if (command.verb == Verb::repeat || command.verb == Verb::end) {
        return refuse(place, "in scripts only (board-shell FILE), checked whole before they run", command.words.text());
    }
    return execute(command, place);
}

void appendRunTooLong(TextLine& text)
{
    // Julian years of 365.25 days.
    constexpr std::uint64_t yearNs = 31'557'600'000'000'000;
    text.append(": the waits would add up to more than ").appendDecimal(longestRunNs / yearNs);
    text.append(" years, past what the clock holds");
}

Outcome ShellSession::execute(const Command& command, const CommandPlace& place)
{
    TextLine error;
    if (!admission_.admit(command, error)) {
        return refuse(place, error.text());
    }
    if (command.verb == Verb::wait && command.nanoseconds > longestRunNs - waitedNs_) {
        TextLine why;
        appendRunTooLong(why.append(command.words.text()));
        return refuse(place, why.text());
    }
    const Reading reading = command.reading();
    if (options_.verbose && (command.verb != Verb::nothing)) {
        TextLine echo;
        if (place.file != nullptr) {
            appendPlace(echo, place);
            echo.append("  ");
        }
        echo.append(command.words.text());
        if (reading == Reading::none) {
            printResultLine(echo.text());
        } else {
            out_ << (options_.tap ? "# " : "") << echo.text() << "  -> ";
        }
    }
    const CommandRun run = command.form == nullptr ? nullptr : command.form->run;
    const std::uint32_t value = run == nullptr ? 0 : run(*this, command);
    if (reading == Reading::none) {
        return command.verb == Verb::quit ? Outcome::quit : Outcome::done;
    }
    const Expectation& expected = command.expectation;
    const bool held = !expected.present || (value >= expected.low && value <= expected.high);
    printReading(command, value, held);
    if (!expected.present) {
        return Outcome::done;
    }
    return reportCheck(command, place, value, held);
}

void ShellSession::printCommandNote(const Command& command, const char* text)
{
    TextLine line;
    line.append(command.words.text()).append(": ").append(text);
    printResultLine(line.text());
}

using Actions = CommandActions;

std::uint32_t Actions::dioWrite(ShellSession& session, const Command& command)
{
    session.digital_ = DigitalPort(static_cast<std::uint8_t>(command.value));
    return 0;
}

std::uint32_t Actions::dioSet(ShellSession& session, const Command& command)
{
    session.digital_.setBit(outputBit(command.line));
    return 0;
}

std::uint32_t Actions::dioClear(ShellSession& session, const Command& command)
{
    session.digital_.clearBit(outputBit(command.line));
    return 0;
}

std::uint32_t Actions::dioToggle(ShellSession& session, const Command& command)
{
    session.digital_.toggleBit(outputBit(command.line));
    return 0;
}

std::uint32_t Actions::dioOutputs(ShellSession& session, const Command&)
{
    return 0xFFu - static_cast<std::uint32_t>(session.digital_.inverted());
}

std::uint32_t Actions::dioRead(ShellSession&, const Command&)
{
    return static_cast<std::uint32_t>(readPortByte(ports::digitalRegister));
}

std::uint32_t Actions::dioInput(ShellSession& session, const Command& command)
{
    return session.digital_.isInputClear(command.line) ? 0 : 1;
}

// PpiPorts selects mode 0 only: a strobed mode's word goes out as it is,
// and the ports are reached by the same accesses PpiPorts makes.
std::uint32_t Actions::ppiMode(ShellSession& session, const Command& command)
{
    using ppiHandshake::PortUse;
    session.ppiWord_ = ppiHandshake::modeWord(static_cast<PortUse>(command.portUse[0]),
                                              static_cast<PortUse>(command.portUse[1]), command.portIn[2]);
    if (ppiHandshake::isStrobedModeWord(session.ppiWord_)) {
        writePortByte(ports::ppiControl, session.ppiWord_);
    } else {
        session.ppi_.keep(PpiPorts(command.portIn[0], command.portIn[1], command.portIn[2]));
    }
    for (int i = 0; i < 3; ++i) {
        session.ppiIn_[i] = command.portIn[i];
    }
    return 0;
}

std::uint32_t Actions::ppiRead(ShellSession& session, const Command& command)
{
    if (ppiHandshake::isStrobedModeWord(session.ppiWord_)) {
        if (command.port == PpiPorts::portC) {
            return ppiHandshake::readStatus();
        }
        return static_cast<std::uint32_t>(readPortByte(static_cast<std::uint16_t>(ports::ppiBase + command.port)));
    }
    return static_cast<std::uint32_t>(session.ppi_.get().read(command.port));
}

std::uint32_t Actions::ppiWrite(ShellSession& session, const Command& command)
{
    if (ppiHandshake::isStrobedModeWord(session.ppiWord_)) {
        writePortByte(static_cast<std::uint16_t>(ports::ppiBase + command.port), static_cast<std::uint8_t>(command.value));
    } else {
        session.ppi_.get().write(command.port, static_cast<std::uint8_t>(command.value));
    }
    if (session.ppiIn_[command.port]) {
        session.printCommandNote(command, "the port is an input: the write only loads its output latch");
    }
    return 0;
}

std::uint32_t Actions::ppiBit(ShellSession& session, const Command& command, bool high)
{
    if (ppiHandshake::isStrobedModeWord(session.ppiWord_)) {
        writePortByte(ports::ppiControl, bitSetResetWord(command.line, high));
        return 0;
    }
    session.ppi_.get().writePortCLine(command.line, high);
    if (session.ppiIn_[PpiPorts::portC]) {
        session.printCommandNote(command, "port C is an input: the bit only loads its output latch");
    }
    return 0;
}

std::uint32_t Actions::ppiBitSet(ShellSession& session, const Command& command)
{
    return ppiBit(session, command, true);
}

std::uint32_t Actions::ppiBitClear(ShellSession& session, const Command& command)
{
    return ppiBit(session, command, false);
}

std::uint32_t Actions::ctrMode(ShellSession& session, const Command& command)
{
    session.counters_[command.channel].keep(CounterChannel(command.channel, command.mode));
    return 0;
}

std::uint32_t Actions::ctrLoad(ShellSession& session, const Command& command)
{
    session.counters_[command.channel].get().load(static_cast<std::uint16_t>(command.value));
    return 0;
}

// Without ctr N mode the shell holds no channel object (making one would
// reprogram the channel): the count comes by read-back.
std::uint32_t Actions::countByReadBack(ShellSession& session, const Command& command)
{
    if (!session.options_.verbose) {
        session.printCommandNote(command,
                                 "the mode is not known to the shell (no ctr N mode yet): the count by read-back");
    }
    return CounterChannel::readBack(command.channel).count;
}

std::uint32_t Actions::ctrRead(ShellSession& session, const Command& command)
{
    if (!session.admission_.counterMade(command.channel)) {
        return countByReadBack(session, command);
    }
    return session.counters_[command.channel].get().read();
}

std::uint32_t Actions::ctrLatch(ShellSession& session, const Command& command)
{
    if (!session.admission_.counterMade(command.channel)) {
        return countByReadBack(session, command);
    }
    return session.counters_[command.channel].get().readLatched();
}

std::uint32_t Actions::ctrMode0(ShellSession& session, const Command& command)
{
    session.counters_[command.channel].get().selectMode0();
    return 0;
}

std::uint32_t Actions::ctrStatus(ShellSession&, const Command& command)
{
    return CounterChannel::readStatus(command.channel);
}

std::uint32_t Actions::portIn(ShellSession&, const Command& command)
{
    return static_cast<std::uint32_t>(readPortByte(command.address));
}

std::uint32_t Actions::portOut(ShellSession&, const Command& command)
{
    writePortByte(command.address, static_cast<std::uint8_t>(command.value));
    return 0;
}

std::uint32_t Actions::wait(ShellSession& session, const Command& command)
{
    session.waitedNs_ += command.nanoseconds;
    waitMicroseconds(waitedMicroseconds(command.nanoseconds));
    return 0;
}

std::uint32_t Actions::print(ShellSession& session, const Command& command)
{
    if (session.options_.tap) {
        session.out_ << "# ";
    }
    for (std::size_t i = 0; i < command.textLength; ++i) {
        session.out_.put(command.text[i]);
    }
    session.out_.put('\n');
    return 0;
}

std::uint32_t Actions::status(ShellSession& session, const Command&)
{
    TextLine text;
    text.appendDecimal(session.tally_.checks).append(session.tally_.checks == 1 ? " check, " : " checks, ");
    text.appendDecimal(session.tally_.failed).append(" failed");
    session.printResultLine(text.text());
    return 0;
}

std::uint32_t Actions::help(ShellSession& session, const Command& command)
{
    session.printHelp(command);
    return 0;
}

void ShellSession::printReading(const Command& command, std::uint32_t value, bool held)
{
    const Reading reading = command.reading();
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
    if (command.verb == Verb::ppiRead && command.port == PpiPorts::portC && ppiHandshake::isStrobedModeWord(ppiWord_)) {
        text.append("  ");
        appendHandshakeWords(text, ppiWord_, static_cast<std::uint8_t>(value));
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
    printResultLine(text.text());
}
