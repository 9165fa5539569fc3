#pragma once

#include <string>
#include <string_view>

// How a refusal names an option: as typed on the Linux host's command line
// ("--gate 0 1") or on the bare PC's boot line ("gate=0:1").
enum class OptionSpelling { commandLine, bootLine };

// An option as a refusal names it, with its value words: "--gate 0 1" or
// "gate=0:1"; without values "--gate" or "gate".
std::string optionSpelled(OptionSpelling spelling, std::string_view name, std::string_view first = {},
                          std::string_view second = {});
