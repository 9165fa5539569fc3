#include "programs/board-shell/shell_script.h"

#include <algorithm>

namespace {

// `repeat` inside `repeat` this deep at most.
constexpr std::size_t maxDepth = 16;
// A script is at most 64 KiB: one line per byte and one more.
constexpr std::size_t maxLines = 64 * 1024 + 1;

struct ScriptLine {
    const char* text;
    std::size_t length;
    std::uint32_t number;
    std::size_t next;  // where the following line starts
};

ScriptLine lineAt(const char* text, std::size_t length, std::size_t start, std::uint32_t number)
{
    std::size_t end = start;
    while (end < length && text[end] != '\n') {
        ++end;
    }
    return ScriptLine{text + start, end - start, number, end + 1};
}

bool startsWithRepeat(const ScriptLine& line)
{
    std::size_t i = 0;
    while (i < line.length && (line.text[i] == ' ' || line.text[i] == '\t')) {
        ++i;
    }
    const char word[] = "repeat";
    for (std::size_t k = 0; k < 6; ++k, ++i) {
        if (i >= line.length || line.text[i] != word[k]) {
            return false;
        }
    }
    return i == line.length || line.text[i] == ' ' || line.text[i] == '\t';
}

// Each line's error once, though a repeated body is checked twice.
std::uint8_t reported[maxLines / 8 + 1];

// The runs and failures of each check of a soak, in line order: a body runs
// in order the first time, so the lines arrive sorted.
struct SoakCount {
    std::uint32_t line;
    std::uint64_t runs;
    std::uint64_t failed;
};
constexpr std::size_t maxSoakLines = 8192;
SoakCount soak[maxSoakLines];
std::size_t soakLines = 0;

void countSoak(std::uint32_t line, bool failed)
{
    std::size_t low = 0;
    std::size_t high = soakLines;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (soak[middle].line < line) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == soakLines || soak[low].line != line) {
        if (soakLines == maxSoakLines) {
            return;
        }
        for (std::size_t i = soakLines; i > low; --i) {
            soak[i] = soak[i - 1];
        }
        soak[low] = SoakCount{line, 0, 0};
        ++soakLines;
    }
    ++soak[low].runs;
    soak[low].failed += failed ? 1 : 0;
}

// The run of a check in a soak about to start: 1 + its runs so far.
std::uint64_t nextRun(std::uint32_t line)
{
    const SoakCount* const end = soak + soakLines;
    const SoakCount* const found =
        std::lower_bound(static_cast<const SoakCount*>(soak), end, line, [](const SoakCount& count, std::uint32_t l) { return count.line < l; });
    return found != end && found->line == line ? found->runs + 1 : 1;
}

// a * b, or false when it passes `limit`.
bool product(std::uint64_t a, std::uint64_t b, std::uint64_t limit, std::uint64_t& result)
{
    if (a != 0 && b > limit / a) {
        return false;
    }
    result = a * b;
    return true;
}

}  // namespace

bool checkScript(std::ostream& out, const char* file, const char* text, std::size_t length)
{
    struct Frame {
        std::size_t bodyStart;
        std::uint32_t bodyLine;
        std::uint32_t repeatLine;
        std::uint32_t count;
        std::uint64_t waitedNs;  // in one run of the body
        bool again;              // the body checked a second time
    };
    Frame stack[maxDepth];
    std::size_t depth = 0;
    std::size_t tooDeep = 0;  // refused repeats inside the deepest
    std::size_t checkingAgain = 0;  // frames whose body is being checked again
    std::uint64_t waitedNs = 0;     // outside every repeat
    CommandAdmission admission;
    bool good = true;
    for (std::size_t i = 0; i < maxLines / 8 + 1; ++i) {
        reported[i] = 0;
    }
    const auto report = [&](std::uint32_t number, const char* error) {
        good = false;
        if (number < maxLines) {
            if ((reported[number / 8] & (1u << (number % 8))) != 0) {
                return;
            }
            reported[number / 8] = static_cast<std::uint8_t>(reported[number / 8] | (1u << (number % 8)));
        }
        TextLine place;
        place.appendEscaped(file).append(':').appendDecimal(number).append(": ");
        out << place.text() << error << '\n';
    };
    std::size_t start = 0;
    std::uint32_t number = 1;
    while (start < length) {
        const ScriptLine line = lineAt(text, length, start, number);
        start = line.next;
        ++number;
        Command command;
        TextLine error;
        if (!parseLine(line.text, line.length, command, error)) {
            report(line.number, error.text());
            if (startsWithRepeat(line)) {
                // Its `end` still closes it.
                if (depth < maxDepth) {
                    stack[depth++] = Frame{start, number, line.number, 1, 0, false};
                } else {
                    ++tooDeep;
                }
            }
            continue;
        }
        if (command.verb == Verb::repeat) {
            if (depth == maxDepth) {
                report(line.number, "repeat: nested deeper than 16");
                // Its `end` still closes it.
                ++tooDeep;
                continue;
            }
            stack[depth++] = Frame{start, number, line.number, command.value, 0, false};
            continue;
        }
        if (command.verb == Verb::end) {
            if (tooDeep > 0) {
                --tooDeep;
                continue;
            }
            if (depth == 0) {
                report(line.number, "end: no repeat before it to close");
                continue;
            }
            Frame& frame = stack[depth - 1];
            if (frame.count > 1 && !frame.again) {
                // The second run starts as every later one does.
                frame.again = true;
                ++checkingAgain;
                start = frame.bodyStart;
                number = frame.bodyLine;
                continue;
            }
            checkingAgain -= frame.again ? 1 : 0;
            std::uint64_t total = 0;
            std::uint64_t& outer = depth > 1 ? stack[depth - 2].waitedNs : waitedNs;
            if (!product(frame.waitedNs, frame.count, longestRunNs, total) || total > longestRunNs - outer) {
                TextLine message;
                appendRunTooLong(message.append("end"));
                report(line.number, message.text());
                outer = longestRunNs;
            } else {
                outer += total;
            }
            --depth;
            continue;
        }
        if (!admission.admit(command, error)) {
            report(line.number, error.text());
        }
        if (command.verb == Verb::wait && checkingAgain == 0) {
            std::uint64_t& level = depth > 0 ? stack[depth - 1].waitedNs : waitedNs;
            // The hosts wait in whole microseconds.
            const std::uint64_t us = waitedMicroseconds(command.nanoseconds);
            if (us > longestRunNs / 1000 || us * 1000 > longestRunNs - level) {
                TextLine message;
                appendRunTooLong(message.append(command.words.text()));
                report(line.number, message.text());
                level = longestRunNs;
            } else {
                level += us * 1000;
            }
        }
    }
    while (depth > 0) {
        TextLine message;
        message.append("repeat: no end closes it");
        report(stack[--depth].repeatLine, message.text());
    }
    return good;
}

int runScript(ShellSession& session, const char* file, const char* text, std::size_t length)
{
    if (!checkScript(session.err(), file, text, length)) {
        return scriptBad;
    }
    struct Frame {
        std::size_t bodyStart;
        std::uint32_t bodyLine;
        std::uint32_t left;  // runs still to come
    };
    Frame stack[maxDepth];
    std::size_t depth = 0;
    bool soaking = false;
    soakLines = 0;
    int result = scriptPassed;
    std::size_t start = 0;
    std::uint32_t number = 1;
    while (start < length) {
        const ScriptLine line = lineAt(text, length, start, number);
        start = line.next;
        ++number;
        Command command;
        TextLine error;
        parseLine(line.text, line.length, command, error);
        if (command.verb == Verb::repeat) {
            stack[depth++] = Frame{start, number, command.value - 1};
            soaking = true;
            continue;
        }
        if (command.verb == Verb::end) {
            Frame& frame = stack[depth - 1];
            if (frame.left > 0) {
                --frame.left;
                start = frame.bodyStart;
                number = frame.bodyLine;
            } else {
                --depth;
            }
            continue;
        }
        const Outcome outcome =
            session.execute(command, CommandPlace{file, line.number, depth > 0 ? nextRun(line.number) : 0});
        if (command.expectation.present && outcome != Outcome::refused) {
            countSoak(line.number, outcome == Outcome::expectationFailed);
        }
        if (outcome == Outcome::expectationFailed) {
            result = scriptFailed;
            if (!session.options().keepGoing) {
                break;
            }
        } else if (outcome == Outcome::refused) {
            // The check admitted this very line in this very order.
            result = scriptBad;
            break;
        } else if (outcome == Outcome::quit) {
            break;
        }
    }
    if (soaking) {
        // Only a check that ran more than once has a soak's count to tell;
        // the rest would push the verdict off a 25-row screen.
        for (std::size_t i = 0; i < soakLines; ++i) {
            if (soak[i].runs < 2) {
                continue;
            }
            TextLine summary;
            summary.append("line ").appendDecimal(soak[i].line).append(": ").appendDecimal(soak[i].runs);
            summary.append(" runs, ").appendDecimal(soak[i].failed).append(" failed");
            session.printResultLine(summary.text());
        }
    }
    session.printSummary(file);
    session.finishReport();
    return result;
}
