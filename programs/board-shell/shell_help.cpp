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

// "  dio     digital register 0x300: write set clear toggle outputs read input"
void ShellSession::printHelp(const Command& command)
{
    std::ostream& out = out_;
    if (command.text == nullptr) {
        out << overviewHead;
        for (std::size_t g = 0; g < commandGroupCount; ++g) {
            const CommandGroup& group = commandGroups[g];
            out << "  ";
            padded(out, group.name, nameColumn);
            out << group.title << (group.title[0] != '\0' ? ":" : "");
            const char* shown = "";
            for (std::size_t f = 0; f < commandFormCount; ++f) {
                const char* const word = commandWord(commandForms[f]);
                if (std::strcmp(commandForms[f].group, group.name) == 0 && std::strcmp(word, shown) != 0) {
                    out << (shown[0] != '\0' || group.title[0] != '\0' ? " " : "") << word;
                    shown = word;
                }
            }
            out << '\n';
        }
        out << overviewTail;
        return;
    }
    const CommandGroup* group = groupNamed(std::string_view(command.text, command.textLength));
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        const CommandForm& form = commandForms[f];
        if (std::strcmp(form.group, group->name) != 0) {
            continue;
        }
        // The usage, "ctr N mode M", made from the pattern.
        TextLine usage;
        for (std::size_t p = 0; p < maxPatternWords && !form.pattern[p].ends(); ++p) {
            const PatternWord& part = form.pattern[p];
            usage.append(p == 0 ? "" : " ").append(part.keyword != nullptr ? part.keyword : slotKind(part.slot).usage);
        }
        out << "  ";
        padded(out, usage.text(), usageColumn);
        out << ' ' << form.does << '\n';
    }
    out << group->notes;
}
