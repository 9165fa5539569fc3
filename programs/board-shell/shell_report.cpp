#include "programs/board-shell/shell_session.h"

#include <string>

// What a session tells of its results: result lines, refusals and checks
// as TAP test points and JUnit cases, and the summary.

void ShellSession::appendValue(TextLine& text, Reading reading, std::uint32_t value)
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

void ShellSession::appendExpected(TextLine& text, Reading reading, const Expectation& expected)
{
    appendValue(text, reading, expected.low);
    if (expected.high != expected.low) {
        text.append("..");
        appendValue(text, reading, expected.high);
    }
}

void ShellSession::appendPlace(TextLine& text, const CommandPlace& place)
{
    text.appendEscaped(place.file).append(':').appendDecimal(place.line);
}

void ShellSession::printResultLine(const char* text)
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
    suiteName_ = name;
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
        printResultLine(text.text());
        return;
    }
    TextLine rest;
    rest.append(reportBegun_ ? "; the report was lost (" : "; cut short, the rest did not run (").appendEscaped(cut);
    rest.append(')');
    out_ << (options_.tap ? "# " : "") << text.text() << rest.text() << '\n';
}

void ShellSession::finishReport(const char* cut)
{
    reportBegun_ = true;
    if (options_.junit) {
        // A CI server reads a run cut short as failed, not as the checks
        // that happened to run.
        if (cut != nullptr) {
            junit_.addRun("cut short, the rest did not run", 0, cut);
        }
        junit_.write(report_, suiteName_ != nullptr ? suiteName_ : "session");
    }
    if (options_.tap) {
        TextLine plan;
        plan.append("1..").appendDecimal(tapPoints_);
        out_ << plan.text() << '\n';
        if (cut != nullptr) {
            TextLine bail;
            bail.append("Bail out! ").appendEscaped(cut);
            out_ << bail.text() << '\n';
        }
    }
}

Outcome ShellSession::refuse(const CommandPlace& place, const char* why, const char* words)
{
    printPlace(err_, place);
    if (words != nullptr) {
        err_ << words << ": ";
    }
    err_ << why << '\n';
    // A line refused from a pipe or a script counts against the run; a
    // typo typed does not.
    if (place.file == nullptr) {
        return Outcome::refused;
    }
    ++tally_.refused;
    TextLine name;
    appendPlace(name, place);
    name.append(" refused");
    if (options_.junit) {
        junit_.addError(name.text(), words != nullptr ? std::string(words) + ": " + why : why);
    }
    if (options_.tap) {
        TextLine point;
        point.append("not ok ").appendDecimal(++tapPoints_).append(" - ").append(name.text());
        // In YAML's single quotes, where only a quote is doubled.
        const auto quoted = [this](const char* text) {
            for (; *text != '\0'; ++text) {
                out_ << *text;
                if (*text == '\'') {
                    out_ << '\'';
                }
            }
        };
        out_ << point.text() << "\n  ---\n  message: '";
        if (words != nullptr) {
            quoted(words);
            quoted(": ");
        }
        quoted(why);
        out_ << "'\n  ...\n";
    }
    return Outcome::refused;
}

Outcome ShellSession::refuseLine(const CommandPlace& place, const char* why)
{
    return refuse(place, why);
}

Outcome ShellSession::reportCheck(const Command& command, const CommandPlace& place, std::uint32_t value, bool held)
{
    const Reading reading = command.reading();
    const Expectation& expected = command.expectation;
    ++tally_.checks;
    ++tapPoints_;
    // The check's name: where it is and what it reads, and in a soak which run.
    TextLine name;
    if (place.file != nullptr) {
        appendPlace(name, place);
        name.append(' ');
    }
    name.append(command.words.text());
    if (place.run != 0) {
        name.append(" (run ").appendDecimal(place.run).append(')');
    }
    TextLine failure;
    if (!held) {
        ++tally_.failed;
        if (tally_.firstFailedLine == 0) {
            tally_.firstFailedLine = place.line;
        }
        failure.append(command.words.text()).append(" gave ");
        appendValue(failure, reading, value);
        failure.append(", expected ");
        appendExpected(failure, reading, expected);
    }
    if (options_.junit) {
        TextLine caseName;
        if (place.file != nullptr) {
            appendPlace(caseName, place);
            caseName.append(' ');
        }
        caseName.append(command.words.text());
        junit_.addRun(caseName.text(), place.file != nullptr ? place.line : 0, held ? nullptr : failure.text());
    }
    if (options_.tap) {
        // A failure is told once, in the test point's diagnostics.
        TextLine point;
        point.append(held ? "ok " : "not ok ").appendDecimal(tapPoints_).append(" - ").append(name.text());
        out_ << point.text() << '\n';
        if (!held) {
            TextLine got;
            got.append("  got: ");
            appendValue(got, reading, value);
            TextLine want;
            want.append("  expected: ");
            appendExpected(want, reading, expected);
            out_ << "  ---\n" << got.text() << '\n' << want.text() << "\n  ...\n";
        }
    } else if (!held) {
        printPlace(err_, place);
        err_ << failure.text() << '\n';
    }
    return held ? Outcome::done : Outcome::expectationFailed;
}
