#include <cstddef>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "platform/bench_program.h"
#include "platform/runtime.h"
#include "programs/board-shell/shell_completion.h"
#include "programs/board-shell/shell_script.h"
#include "programs/board-shell/shell_session.h"
#include "text/whole_file.h"

namespace {

// The longest line, 255 characters, and its NUL.
constexpr int lineSize = 256;
// Procedures are a few kilobytes; this leaves room.
constexpr std::size_t scriptSize = 64 * 1024;
// The script is read once: the host's check before the run reads it, and
// the run takes what was read, for a pipe or a fifo gives its text once.
std::string scriptText;
const char* scriptRead = nullptr;

const char prompt[] = "board> ";
const char pipedName[] = "standard input";
const char typedName[] = "session";

// Kept beyond the run's stack, so that a run the host cuts short still
// gets its account: the checks that ran, and that the rest did not.
std::optional<ShellSession> session;
const char* sessionName = nullptr;

int cutShort(const char* why)
{
    if (!session) {
        return scriptCut;
    }
    session->printSummary(sessionName, why);
    session->finishReport(why);
    return session->tally().failed > 0 ? scriptFailed : scriptCut;
}

struct TypedLine {
    ShellSession* session;
    const char* text;
    std::size_t length;
    Outcome outcome;
};

void runTyped(void* context)
{
    TypedLine& typed = *static_cast<TypedLine*>(context);
    typed.outcome = typed.session->runLine(typed.text, typed.length);
}

// Lines typed, or piped in. Piped lines are a script that cannot be read
// ahead: each names its line, and the first failure or refused line ends
// the run unless --keep-going. Typed, the session goes on, and its end says
// whether any check failed.
int runLines(ShellSession& session)
{
    const bool typed = linesAreTyped();
    sessionName = typed ? typedName : pipedName;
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
        Outcome outcome = Outcome::refused;
        if (length > lineSize - 1) {
            outcome = session.refuseLine(place, "line too long: at most 255 characters");
        } else if (!typed) {
            outcome = session.runLine(line, static_cast<std::size_t>(length), place);
        } else {
            // Typed, a Ctrl-C in a wait, or what the simulated board cannot
            // do, ends the command alone: the prompt comes back.
            TypedLine typedLine{&session, line, static_cast<std::size_t>(length), Outcome::refused};
            if (const char* stopped = runTypedCommand(runTyped, &typedLine)) {
                session.err() << stopped << '\n';
            }
            outcome = typedLine.outcome;
        }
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
        session.printSummary(sessionName);
    }
    session.finishReport();
    if (!typed && tally.refused > 0) {
        return scriptBad;
    }
    return tally.failed > 0 ? scriptFailed : scriptPassed;
}

const char usage[] =
    "board-shell: [--keep-going] [--verbose] [--report tap|junit] [SCRIPT] (after the host's options; "
    "-- before them when no SCRIPT comes first)\n";

// The arguments into `options` and `path`, and the script, when one is
// named, read into scriptText (its length in `length`): scriptPassed, or
// scriptBad after one line saying why.
int readArguments(int argc, char** argv, ShellOptions& options, const char*& path, std::size_t& length)
{
    path = nullptr;
    length = 0;
    for (int i = 1; i < argc; ++i) {
        const char* const argument = argv[i];
        if (std::strcmp(argument, "--") == 0) {
            // SCRIPT -- --verbose: the host stops at SCRIPT and passes the
            // rest on as it was typed.
            continue;
        }
        if (std::strcmp(argument, "--keep-going") == 0) {
            options.keepGoing = true;
        } else if (std::strcmp(argument, "--verbose") == 0) {
            options.verbose = true;
        } else if (std::strcmp(argument, "--report") == 0) {
            const char* const report = i + 1 < argc ? argv[i + 1] : "";
            options.tap = std::strcmp(report, "tap") == 0;
            options.junit = std::strcmp(report, "junit") == 0;
            if (!options.tap && !options.junit) {
                std::cerr << "board-shell: --report takes tap or junit\n" << usage;
                return scriptBad;
            }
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
    if (path == nullptr) {
        return scriptPassed;
    }
    if (scriptRead != nullptr && std::strcmp(scriptRead, path) == 0) {
        length = scriptText.size();
        return scriptPassed;
    }
    WholeFile file = readWholeFile(path, scriptSize);
    if (file.error != nullptr) {
        TextLine shown;
        shown.appendEscaped(path);
        std::cerr << "board-shell: cannot read '" << shown.text() << "': " << file.error;
        if (file.tooLong) {
            std::cerr << ": a script holds at most 64 KiB (65536 bytes)";
        }
        std::cerr << '\n';
        return scriptBad;
    }
    scriptText = std::move(file.text);
    length = scriptText.size();
    scriptRead = path;
    return scriptPassed;
}

}  // namespace

// Before the run, on a host with files: the arguments checked and the
// script read and checked whole, with the same lines and status as
// runBoardShell's refusal; the script named in `inputs`.
int checkBoardShell(int argc, char** argv, ProgramInputs& inputs)
{
    ShellOptions options;
    const char* path = nullptr;
    std::size_t length = 0;
    if (const int status = readArguments(argc, argv, options, path, length);
        status != scriptPassed || path == nullptr) {
        return status;
    }
    inputs.add("SCRIPT", path);
    return checkScript(std::cerr, path, scriptText.data(), length) ? scriptPassed : scriptBad;
}

// board-shell [SCRIPT]: every driver operation of the board as a short
// command. Without SCRIPT, commands typed at the prompt (or one a line from
// a pipe), each error one line and the shell going on; ends with exit 0 at
// the end of input or on `quit`. With SCRIPT, the script checked whole,
// then run: 0 when every expectation held, 1 at the first that did not, 2
// for a script refused before anything ran or one that cannot be read.
int runBoardShell(int argc, char** argv, char**)
{
    ShellOptions options;
    const char* path = nullptr;
    std::size_t length = 0;
    if (const int status = readArguments(argc, argv, options, path, length); status != scriptPassed) {
        return status;
    }
    session.emplace(std::cout, std::cerr, options);
    sessionName = path;
    setRunCut(cutShort);
    if (options.tap) {
        std::cout << "TAP version 13\n";
    }
    if (path == nullptr) {
        setLineCompletion(completeLine);
        return runLines(*session);
    }
    return runScript(*session, path, scriptText.data(), length);
}
