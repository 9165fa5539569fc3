#include <histedit.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/live_view/live_terminal.h"
#include "platform/linux/run_end/run_end.h"
#include "platform/linux/runtime/c_standard_output.h"
#include "platform/linux/runtime/linux_console_host.h"
#include "platform/runtime.h"
#include "platform/typed_line.h"

// Lines under Linux: on a terminal, libedit's line editor and history;
// while the live screen shows, the keys the live screen reads, edited on
// it; from a pipe or a file, the bytes as they come.

namespace {

constexpr int historySize = 500;

EditLine* editor = nullptr;
// The lines entered, for the up arrow.
History* lines = nullptr;
const char* editorPrompt = "";
LineCompletion completion = nullptr;
// The user's character set, for libedit alone: in the C locale it drops
// every byte of a character past ASCII. The rest of the program keeps
// the C locale.
locale_t typing = locale_t{};

// The user's character set while libedit runs, then the one before.
class TypingLocale {
public:
    TypingLocale() : before_(typing != locale_t{} ? uselocale(typing) : locale_t{}) {}
    ~TypingLocale()
    {
        if (before_ != locale_t{}) {
            uselocale(before_);
        }
    }
    TypingLocale(const TypingLocale&) = delete;
    TypingLocale& operator=(const TypingLocale&) = delete;

private:
    locale_t before_;
};

char* promptOf(EditLine*)
{
    return const_cast<char*>(editorPrompt);
}

void endEditor()
{
    // Puts back the terminal mode libedit found, should it still hold its own.
    const TypingLocale locale;
    el_end(editor);
    history_end(lines);
    editor = nullptr;
}

struct Offered {
    char words[32][24];
    int count = 0;
};

void collect(const char* word, void* context)
{
    auto& offered = *static_cast<Offered*>(context);
    if (offered.count < 32) {
        std::snprintf(offered.words[offered.count++], sizeof offered.words[0], "%s", word);
    }
}

// Tab: one word that fits is written out with a blank after it; several
// are written as far as they agree, or listed when they agree no further.
unsigned char completeWord(EditLine* line, int)
{
    const LineInfo* info = el_line(line);
    const auto length = static_cast<std::size_t>(info->cursor - info->buffer);
    Offered offered;
    completion(info->buffer, length, collect, &offered);
    if (offered.count == 0) {
        return CC_ERROR;
    }
    std::size_t typed = 0;
    while (typed < length && info->cursor[-1 - static_cast<std::ptrdiff_t>(typed)] != ' '
           && info->cursor[-1 - static_cast<std::ptrdiff_t>(typed)] != '\t') {
        ++typed;
    }
    std::size_t common = std::strlen(offered.words[0]);
    for (int i = 1; i < offered.count; ++i) {
        std::size_t same = 0;
        while (same < common && offered.words[i][same] == offered.words[0][same]) {
            ++same;
        }
        common = same;
    }
    if (common > typed) {
        std::string rest(offered.words[0] + typed, common - typed);
        if (offered.count == 1) {
            rest += ' ';
        }
        el_insertstr(line, rest.c_str());
        return CC_REFRESH;
    }
    std::fputc('\n', terminalOutput());
    for (int i = 0; i < offered.count; ++i) {
        std::fprintf(terminalOutput(), "%s%s", i == 0 ? "" : "  ", offered.words[i]);
    }
    std::fputc('\n', terminalOutput());
    return CC_REDISPLAY;
}

void startEditor()
{
    typing = newlocale(LC_CTYPE_MASK, "", locale_t{});
    const TypingLocale locale;
    editor = el_init("bench-program", stdin, terminalOutput(), stderr);
    lines = history_init();
    HistEvent event;
    history(lines, &event, H_SETSIZE, historySize);
    history(lines, &event, H_SETUNIQUE, 1);
    el_set(editor, EL_EDITOR, "emacs");
    el_set(editor, EL_PROMPT, promptOf);
    el_set(editor, EL_HIST, history, lines);
    // The terminal is put back while the program is suspended or stopped
    // by a signal, and taken again when it continues.
    el_set(editor, EL_SIGNAL, 1);
    if (completion != nullptr) {
        el_set(editor, EL_ADDFN, "complete-word", "complete the command word", completeWord);
        el_set(editor, EL_BIND, "^I", "complete-word", nullptr);
    }
    std::atexit(endEditor);
}

// Copies `length` bytes, less a trailing line end, and gives the whole
// length.
int takeLine(const char* text, int length, char* line, int size)
{
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) {
        --length;
    }
    const int kept = length < size - 1 ? length : size - 1;
    std::memcpy(line, text, static_cast<std::size_t>(kept));
    line[kept] = '\0';
    return length;
}

int readLibeditLine(const char* prompt, char* line, int size)
{
    if (editor == nullptr) {
        startEditor();
    }
    editorPrompt = prompt;
    flushConsoleLine();
    int count = 0;
    const char* text = nullptr;
    // A Ctrl-C at the prompt drops the line, however quick the next: no
    // stop here ends the run at once.
    const bool programRunning = setProgramRunning(false);
    for (;;) {
        {
            const TypingLocale locale;
            text = el_gets(editor, &count);
        }
        if (stopSignal != SIGINT) {
            break;
        }
        // Ctrl-C drops the line typed and prompts again, as a shell does;
        // the other stop signals end the run.
        takeBackStopSignal();
        std::fputs("^C\n", stdout);
        std::fflush(stdout);
        el_reset(editor);
    }
    setProgramRunning(programRunning);
    if (stopSignal != 0) {
        // The half-typed line stays as it was, the shell's prompt below it.
        std::fputc('\n', terminalOutput());
        std::fflush(terminalOutput());
        endRunOnStopSignal();
    }
    if (text == nullptr || count <= 0) {
        // Ctrl-D on an empty line: the shell's own prompt gets a line of
        // its own.
        std::fputc('\n', terminalOutput());
        std::fflush(terminalOutput());
        return -1;
    }
    if (count > 1 || text[0] != '\n') {
        HistEvent event;
        history(lines, &event, H_ENTER, text);
    }
    return takeLine(text, count, line, size);
}

// From a pipe or a file: bytes up to a line feed, through the keys so a
// stop signal ends the run as it does any wait for a key.
int readPlainLine(char* line, int size)
{
    int length = 0;
    int key = readKey();
    if (key < 0) {
        return -1;
    }
    // A last line without its line feed counts all the same.
    for (; key >= 0 && key != '\n'; key = readKey()) {
        if (length < size - 1) {
            line[length] = static_cast<char>(key);
        }
        ++length;
    }
    // A line from a DOS file ends in CR LF.
    if (length > 0 && length <= size - 1 && line[length - 1] == '\r') {
        --length;
    }
    line[length < size - 1 ? length : size - 1] = '\0';
    return length;
}

}  // namespace

int readLine(const char* prompt, char* line, int size)
{
    if (size < 1) {
        return -1;
    }
    if (liveTerminalReadsKeys()) {
        return readTypedLine(prompt, line, size);
    }
    if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0) {
        return readLibeditLine(prompt, line, size);
    }
    return readPlainLine(line, size);
}

bool linesAreTyped()
{
    return liveTerminalReadsKeys() || (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0);
}

void setLineCompletion(LineCompletion complete)
{
    completion = complete;
}

