#include "programs/board-shell/shell_session.h"

#include <cstring>

namespace {

// Each part fits the bare PC's 25 rows, which keep no scroll-back.
const char overviewHead[] = "Commands by group; help GROUP shows one (help ctr):\n";
const char overviewTail[] =
    "Numbers are decimal or 0x hex; # starts a comment.\n"
    "A reading command may end in == V or in LO..HI: a check. The shell counts\n"
    "the checks. A script or piped input stops at the first failed one (exit 1;\n"
    "--keep-going runs to the end) and ends with a summary line. Typed, status\n"
    "shows the count, and quit or Ctrl-D exits 1 if any check failed.\n";

constexpr std::size_t nameColumn = 8;
constexpr std::size_t usageColumn = 16;

void padded(std::ostream& out, const char* text, std::size_t width)
{
    std::size_t length = 0;
    for (; text[length] != '\0'; ++length) {
        out.put(text[length]);
    }
    for (; length < width; ++length) {
        out.put(' ');
    }
}

}  // namespace

void ShellSession::printHelp(const Command& command)
{
    std::ostream& out = out_;
    if (command.text == nullptr) {
        out << overviewHead;
        for (std::size_t g = 0; g < commandGroupCount; ++g) {
            out << "  ";
            padded(out, commandGroups[g].name, nameColumn);
            out << commandGroups[g].title << '\n';
        }
        out << overviewTail;
        return;
    }
    const CommandGroup* group = groupNamed(command.text, command.textLength);
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        if (std::strcmp(commandForms[f].group, group->name) == 0) {
            out << "  ";
            padded(out, commandForms[f].usage, usageColumn);
            out << ' ' << commandForms[f].does << '\n';
        }
    }
    out << group->notes;
}
