#include "programs/board-shell/shell_words.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

void splitWords(const char* line, std::size_t length, Words& split)
{
    const char* const end = line + length;
    const char* p = line;
    split.contentEnd = line;
    while (p < end) {
        while (p < end && isSpace(*p)) {
            ++p;
        }
        if (p == end || *p == '#') {
            break;
        }
        const char* const begin = p;
        while (p < end && !isSpace(*p)) {
            ++p;
        }
        split.contentEnd = p;
        if (split.count <= maxWords) {
            split.words[split.count] = Word(begin, static_cast<std::size_t>(p - begin));
        }
        ++split.count;
    }
}
