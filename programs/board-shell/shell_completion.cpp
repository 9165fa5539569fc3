#include "programs/board-shell/shell_completion.h"

#include <cstdint>

#include "programs/board-shell/command_table.h"
#include "programs/board-shell/shell_words.h"

void completeLine(const char* line, std::size_t length, void (*offer)(const char* word, void* context), void* context)
{
    Words split;
    splitWords(line, length, split);
    if (split.count > maxWords) {
        return;
    }
    // The last word is still being typed unless a blank follows it.
    Word partial;
    if (split.count > 0 && split.contentEnd == line + length) {
        partial = split.words[--split.count];
    }
    const char* offered[maxCommandForms * 2];
    std::size_t offeredCount = 0;
    const auto offerOnce = [&](const char* candidate) {
        if (!Word(candidate).starts_with(partial)) {
            return;
        }
        for (std::size_t o = 0; o < offeredCount; ++o) {
            if (Word(offered[o]) == candidate) {
                return;
            }
        }
        if (offeredCount < maxCommandForms * 2) {
            offered[offeredCount++] = candidate;
        }
        offer(candidate, context);
    };
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        bool fits = true;
        for (std::size_t w = 0; w < split.count && fits; ++w) {
            const PatternWord& part = wordAt(commandForms[f], w);
            // A number and its unit are two words of one time; text is the rest.
            const bool endless = part.slot == Slot::time || part.slot == Slot::text;
            fits = !part.ends() && !endless && (part.keyword == nullptr || isKeyword(part, split.words[w]));
        }
        if (!fits) {
            continue;
        }
        const PatternWord& next = wordAt(commandForms[f], split.count);
        if (next.keyword != nullptr) {
            offerOnce(next.keyword);
        } else if (next.slot != Slot::none) {
            const SlotKind& kind = slotKind(next.slot);
            if (kind.reading == SlotReading::choice) {
                for (std::uint32_t i = 0; i <= kind.range.high; ++i) {
                    offerOnce(kind.choices[i]);
                }
            } else if (kind.reading == SlotReading::topic) {
                for (std::size_t g = 0; g < commandGroupCount; ++g) {
                    offerOnce(commandGroups[g].name);
                }
            }
        }
    }
}
