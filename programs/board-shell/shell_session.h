#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "board/counter_channel.h"
#include "board/digital_port.h"
#include "board/ppi_ports.h"
#include "programs/board-shell/command_admission.h"
#include "programs/board-shell/driver_slot.h"
#include "programs/board-shell/junit_report.h"
#include "programs/board-shell/shell_parser.h"

// Where a command came from: a script's file (or standard input) and line,
// or the keyboard (file null), whose messages carry no place.
struct CommandPlace {
    const char* file = nullptr;
    std::uint32_t line = 0;
    std::uint64_t run = 0;  // in a soak (a repeat), the line's run from 1
};

enum class Outcome : std::uint8_t {
    done,
    expectationFailed,  // the value and the failure were printed
    refused,            // one line saying why; nothing touched the board
    quit,
};

// How results are shown: --verbose echoes each command with its place and
// result; --report tap writes TAP version 13, the rest as comments;
// --report junit writes one JUnit XML document on standard output at the
// end, and everything else on standard error.
struct ShellOptions {
    bool keepGoing = false;
    bool verbose = false;
    bool tap = false;
    bool junit = false;
};

// The verdict is the shell's own count of the expectations, whatever the
// input: never a line a script prints.
struct Tally {
    std::uint64_t checks = 0;
    std::uint64_t failed = 0;
    std::uint32_t firstFailedLine = 0;  // 0 when none, or typed
    std::uint64_t refused = 0;          // lines refused while running
};

// The waits of one run add up to at most this: half of what the virtual
// clock's 64-bit nanoseconds hold (about 292 years), the rest left for the
// port accesses between them, so the clock never wraps.
inline constexpr std::uint64_t longestRunNs = UINT64_MAX / 2;
// After the words of a wait, or the end of a repeat, that would pass it:
// ": the waits would add up to more than 292 years, past what the clock
// holds".
void appendRunTooLong(TextLine& text);

// The shell's state between commands: the driver objects its commands made,
// kept as the drivers expect to be used, the count of checks, and the
// streams it answers on (results on `out`, failures and errors on `err`).
// It reaches the board only through the drivers and the two port
// operations, and only within 0x300-0x30B. Output uses put, << char and
// << const char* alone, which every host's stream has.
class ShellSession {
public:
    ShellSession(std::ostream& out, std::ostream& err, const ShellOptions& options = {})
        : out_(options.junit ? err : out), err_(err), report_(out), options_(options)
    {
    }

    // One line typed or piped: parsed and run. An error or a failed
    // expectation is a line (naming `place` when it has a file).
    Outcome runLine(const char* line, std::size_t length, const CommandPlace& place = {});
    Outcome runLine(const char* line) { return runLine(line, std::strlen(line)); }
    // A line refused before it was parsed (too long to read whole).
    Outcome refuseLine(const CommandPlace& place, const char* why);

    // A parsed command. A refusal or a failed expectation names `place`.
    Outcome execute(const Command& command, const CommandPlace& place);

    const Tally& tally() const { return tally_; }
    const ShellOptions& options() const { return options_; }

    std::ostream& out() { return out_; }
    std::ostream& err() { return err_; }

    // A line on `out` that is no check's verdict (a reading, a summary): a
    // TAP comment under --report tap.
    void printResultLine(const char* text);
    // "FILE:LINE: " when the place has a file.
    void printPlace(std::ostream& to, const CommandPlace& place);
    // "NAME: 42 checks, 3 failed (first at line 7)" or "..., all passed";
    // for a run cut short, "; cut short, the rest did not run (WHY)" after,
    // or "; the report was lost (WHY)" when only writing the report failed.
    void printSummary(const char* name, const char* cut = nullptr);
    // TAP's plan, last: "1..N", and for a run cut short "Bail out! WHY"
    // after; or the JUnit document, named as the summary.
    void finishReport(const char* cut = nullptr);
    // Once finishReport has begun, every check has run: what ends the run
    // now cost the report, not checks.
    bool reportBegun() const { return reportBegun_; }

    // Each command's action (command_actions.h) works on the session.
    friend struct CommandActions;

private:
    void printReading(const Command& command, std::uint32_t value, bool held);
    void printHelp(const Command& command);
    // "COMMAND: TEXT", a result line that says what the command could not.
    void printCommandNote(const Command& command, const char* text);
    // A line of a script or a pipe refused: said on `err` ("WORDS: WHY"
    // when given words) and counted, an error in the JUnit document and a
    // failed test point in TAP. Typed, said only.
    Outcome refuse(const CommandPlace& place, const char* why, const char* words = nullptr);
    // A check's verdict counted and told: on `err` when it failed, as a
    // TAP test point, a JUnit case.
    Outcome reportCheck(const Command& command, const CommandPlace& place, std::uint32_t value, bool held);
    // How a result is written: a value as its reading shows it, an
    // expectation (V or LO..HI), a script's place as FILE:LINE.
    static void appendValue(TextLine& text, Reading reading, std::uint32_t value);
    static void appendExpected(TextLine& text, Reading reading, const Expectation& expected);
    static void appendPlace(TextLine& text, const CommandPlace& place);

    std::ostream& out_;
    std::ostream& err_;
    std::ostream& report_;  // where the JUnit document goes
    ShellOptions options_;
    JUnitReport junit_;
    const char* suiteName_ = nullptr;
    Tally tally_;
    std::uint64_t tapPoints_ = 0;  // the checks and the refused lines
    bool reportBegun_ = false;
    std::uint64_t waitedNs_ = 0;
    CommandAdmission admission_;
    // Until `dio write`, the outputs are assumed at 0xFF, as DigitalPort's
    // default does.
    DigitalPort digital_;
    DriverSlot<PpiPorts> ppi_;
    bool ppiIn_[3] = {};
    std::uint8_t ppiWord_ = 0;  // the mode word of the last ppi mode
    DriverSlot<CounterChannel> counters_[3];
};
