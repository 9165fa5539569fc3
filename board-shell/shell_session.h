#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>

#include "board-shell/kept_drivers.h"
#include "board-shell/shell_parser.h"
#include "board/counter_channel.h"
#include "board/digital_port.h"
#include "board/ppi_ports.h"

// Where a command came from: a script's file and line, or the keyboard
// (file null), whose messages carry no place.
struct CommandPlace {
    const char* file = nullptr;
    std::uint32_t line = 0;
};

enum class Outcome : std::uint8_t {
    done,
    expectationFailed,  // the value and the failure were printed
    refused,            // one line saying why; nothing touched the board
    quit,
};

// The shell's state between commands: the driver objects its commands made,
// kept as the drivers expect to be used, and the stream it answers on. It
// reaches the board only through the drivers and the two port operations,
// and only within 0x300-0x30B. Output uses put, << char and << const char*
// alone, which every host's stream has.
class ShellSession {
public:
    explicit ShellSession(std::ostream& out) : out_(out) {}

    // One typed line: parsed and run; an error or a failed expectation is a
    // line without a place, and the session goes on.
    Outcome runLine(const char* line, std::size_t length);
    Outcome runLine(const char* line) { return runLine(line, textLength(line)); }

    // A parsed command. A refusal or a failed expectation names `place`.
    Outcome execute(const Command& command, const CommandPlace& place);

    std::ostream& out() { return out_; }

    // Prints "FILE:LINE: " when the place has a file.
    void printPlace(const CommandPlace& place);

private:
    std::uint32_t runReading(const Command& command);
    void runAction(const Command& command);
    void printReading(Reading reading, std::uint32_t value);

    std::ostream& out_;
    KeptDrivers kept_;
    // Until `dio write`, the outputs are assumed at 0xFF, as DigitalPort's
    // default does.
    DigitalPort digital_;
    KeptDriver<PpiPorts> ppi_;
    KeptDriver<CounterChannel> counters_[3];
};

// The text `help` prints.
extern const char shellHelp[];
