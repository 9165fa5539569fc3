/*
 * Runs board-shell and its pre-run check. readArguments accepts at most one argument and reads the
 * named script into the static scriptText buffer. checkBoardShell then only checks that script.
 * runBoardShell either checks and runs it through runScript or, with no argument, feeds prompted
 * lines to one ShellSession until input ends or quit. Both entry points go through readArguments,
 * so an argument refusal prints the same line and status in each.
 */
#include "board-shell/board_shell.h"

#include <cstddef>
#include <iostream>

#include "board-shell/shell_script.h"
#include "board-shell/shell_session.h"
#include "platform/runtime.h"

namespace {

constexpr int lineSize = 256;
// Procedures are a few kilobytes; this leaves room and costs no heap.
constexpr std::size_t scriptSize = 64 * 1024;
char scriptText[scriptSize];

const char prompt[] = "board> ";

int runTyped(ShellSession& session)
{
    char line[lineSize];
    for (;;) {
        const int length = readLine(prompt, line, lineSize);
        // A negative length is the end of input, which ends the shell with status 0 just as quit
        // does.
        if (length < 0) {
            return 0;
        }
        // A cut line could read as another command: refused whole.
        if (length > lineSize - 1) {
            std::cout << "line too long: at most " << lineSize - 1 << " characters\n";
            continue;
        }
        if (session.runLine(line, static_cast<std::size_t>(length)) == Outcome::quit) {
            return 0;
        }
    }
}

// The arguments, and the script read into scriptText (its length in
// `length`): scriptPassed, or scriptBad after one line saying why.
int readArguments(int argc, char** argv, std::size_t& length)
{
    // Cleared first so that a run without a script leaves length at 0.
    length = 0;
    if (argc > 2) {
        std::cout << "board-shell: one argument at most: the script to run\n";
        return scriptBad;
    }
    if (argc < 2) {
        return scriptPassed;
    }
    const char* const path = argv[1];
    const TextFile file = readTextFile(path, scriptText, scriptSize);
    if (file.error != nullptr) {
        std::cout << "board-shell: cannot read '" << path << "': " << file.error;
        if (file.noFiles) {
            std::cout << "; start board-shell without it and paste the procedure over COM1";
        }
        std::cout << '\n';
        return scriptBad;
    }
    length = file.length;
    return scriptPassed;
}

}  // namespace

int checkBoardShell(int argc, char** argv, ProgramInputs& inputs)
{
    std::size_t length = 0;
    // With no script (argc < 2) there is nothing to check, so the status from readArguments is
    // returned as it is. The script is named in inputs only once it has been read.
    if (const int status = readArguments(argc, argv, length); status != scriptPassed || argc < 2) {
        return status;
    }
    inputs.add("SCRIPT", argv[1]);
    return checkScript(std::cout, argv[1], scriptText, length) ? scriptPassed : scriptBad;
}

int runBoardShell(int argc, char** argv, char**)
{
    std::size_t length = 0;
    if (const int status = readArguments(argc, argv, length); status != scriptPassed) {
        return status;
    }
    ShellSession session(std::cout);
    if (argc < 2) {
        return runTyped(session);
    }
    return runScript(session, argv[1], scriptText, length);
}
