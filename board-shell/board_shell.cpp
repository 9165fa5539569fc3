#include "board-shell/board_shell.h"

#include <cstddef>
#include <iostream>

#include "board-shell/shell_script.h"
#include "board-shell/shell_session.h"
#include "platform/runtime.h"

namespace {

// The longest line, 255 characters, and its NUL.
constexpr int lineSize = 256;
// Procedures are a few kilobytes; this leaves room and costs no heap.
constexpr std::size_t scriptSize = 64 * 1024;
char scriptText[scriptSize];

const char prompt[] = "board> ";
const char pipedName[] = "standard input";

// Lines typed, or piped in. Piped lines are a script that cannot be read
// ahead: each names its line, and the first failure or refused line ends
// the run unless --keep-going. Typed, the session goes on, and its end says
// whether any check failed.
int runLines(ShellSession& session)
{
    const bool typed = linesAreTyped();
    char line[lineSize];
    std::uint32_t number = 0;
    for (;;) {
        const int length = readLine(prompt, line, lineSize);
        if (length < 0) {
            break;
        }
        ++number;
        // Typed lines have no place: the summary names no line.
        const CommandPlace place{typed ? nullptr : pipedName, typed ? 0 : number};
        // A cut line could read as another command: refused whole.
        const Outcome outcome = length > lineSize - 1
                                    ? session.refuseLine(place, "line too long: at most 255 characters")
                                    : session.runLine(line, static_cast<std::size_t>(length), place);
        if (outcome == Outcome::quit) {
            break;
        }
        if (!typed && !session.options().keepGoing
            && (outcome == Outcome::expectationFailed || outcome == Outcome::refused)) {
            break;
        }
    }
    const Tally& tally = session.tally();
    if (!typed || tally.checks > 0) {
        session.printSummary(typed ? "session" : pipedName);
    }
    session.finishReport();
    if (!typed && tally.refused > 0) {
        return scriptBad;
    }
    return tally.failed > 0 ? scriptFailed : scriptPassed;
}

const char usage[] =
    "board-shell: [--keep-going] [--verbose] [--report tap] [SCRIPT] (after the host's options; "
    "-- before them when no SCRIPT comes first)\n";

}  // namespace

int runBoardShell(int argc, char** argv, char**)
{
    ShellOptions options;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* const argument = argv[i];
        if (sameText(argument, "--keep-going")) {
            options.keepGoing = true;
        } else if (sameText(argument, "--verbose")) {
            options.verbose = true;
        } else if (sameText(argument, "--report")) {
            if (i + 1 >= argc || !sameText(argv[i + 1], "tap")) {
                std::cerr << "board-shell: --report takes tap\n" << usage;
                return scriptBad;
            }
            options.tap = true;
            ++i;
        } else if (argument[0] == '-' && argument[1] != '\0') {
            TextLine shown;
            shown.appendEscaped(argument);
            std::cerr << "board-shell: unknown option '" << shown.text() << "'\n" << usage;
            return scriptBad;
        } else if (path != nullptr) {
            std::cerr << "board-shell: one script at most\n" << usage;
            return scriptBad;
        } else {
            path = argument;
        }
    }
    ShellSession session(std::cout, std::cerr, options);
    if (options.tap) {
        std::cout << "TAP version 13\n";
    }
    if (path == nullptr) {
        setLineCompletion(completeLine);
        return runLines(session);
    }
    const TextFile file = readTextFile(path, scriptText, scriptSize);
    if (file.error != nullptr) {
        TextLine shown;
        shown.appendEscaped(path);
        std::cerr << "board-shell: cannot read '" << shown.text() << "': " << file.error;
        if (file.noFiles) {
            std::cerr << "; start board-shell without it and paste the procedure over COM1";
        }
        std::cerr << '\n';
        return scriptBad;
    }
    return runScript(session, path, scriptText, file.length);
}
