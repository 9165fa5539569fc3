/*
 * Checks a script whole and then runs it, one line at a time. checkScript parses every line and
 * passes it through one KeptDrivers that spans the whole script. It reports each bad line as
 * file:line: message and goes on to the end. runScript runs nothing unless that check passes; it
 * then parses each line again and hands it to the session, stopping at the first failed
 * expectation, refusal or quit.
 */
#include "board-shell/shell_script.h"

namespace {

// Hands each line of a script, without its line end, to `visit` until it
// returns false. Returns whether every line was visited.
template <typename Visit>
bool forEachLine(const char* text, std::size_t length, Visit visit)
{
    // Lines count from 1. A last line without a line end is still visited, and a final line end
    // adds no empty line.
    std::uint32_t number = 1;
    std::size_t start = 0;
    while (start < length) {
        std::size_t end = start;
        while (end < length && text[end] != '\n') {
            ++end;
        }
        if (!visit(number, text + start, end - start)) {
            return false;
        }
        ++number;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool checkScript(std::ostream& out, const char* file, const char* text, std::size_t length)
{
    KeptDrivers kept;
    bool good = true;
    forEachLine(text, length, [&](std::uint32_t number, const char* line, std::size_t lineLength) {
        Command command;
        TextLine error;
        if (!parseLine(line, lineLength, command, error) || !kept.admit(command, error)) {
            TextLine place;
            place.append(file).append(':').appendDecimal(number).append(": ");
            out << place.text() << error.text() << '\n';
            good = false;
        }
        return true;
    });
    return good;
}

int runScript(ShellSession& session, const char* file, const char* text, std::size_t length)
{
    if (!checkScript(session.out(), file, text, length)) {
        return scriptBad;
    }
    int result = scriptPassed;
    forEachLine(text, length, [&](std::uint32_t number, const char* line, std::size_t lineLength) {
        Command command;
        TextLine error;
        // The result is not tested, because the check above accepted every line.
        parseLine(line, lineLength, command, error);
        switch (session.execute(command, CommandPlace{file, number})) {
        case Outcome::done:
            return true;
        case Outcome::expectationFailed:
            result = scriptFailed;
            return false;
        case Outcome::refused:
            // The check admitted this very line in this very order.
            result = scriptBad;
            return false;
        case Outcome::quit:
            return false;
        }
        return false;
    });
    return result;
}
