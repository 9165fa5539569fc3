#include "platform/bench_setup/option_spelling.h"

std::string optionSpelled(OptionSpelling spelling, std::string_view name, std::string_view first,
                          std::string_view second)
{
    if (spelling == OptionSpelling::bootLine && first.empty()) {
        return std::string(name);
    }
    if (spelling == OptionSpelling::bootLine) {
        std::string word = std::string(name) + "=" + std::string(first);
        return second.empty() ? word : word + ":" + std::string(second);
    }
    std::string typed = "--" + std::string(name);
    for (const std::string_view value : {first, second}) {
        if (!value.empty()) {
            typed += " " + std::string(value);
        }
    }
    return typed;
}
