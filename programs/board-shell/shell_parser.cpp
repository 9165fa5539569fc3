#include "programs/board-shell/shell_parser.h"

#include <string_view>

#include "board/ports.h"
#include "platform/runtime.h"
#include "programs/board-shell/shell_words.h"
#include "text/duration.h"
#include "text/number.h"

namespace {

// A word shown in a message is cut here, so a pasted blob stays one line.
constexpr std::size_t shownWordLength = 24;

// What may follow a reading: `== V` or `in LO..HI`.
constexpr Word equalsWord = "==";
constexpr Word withinWord = "in";

constexpr Range levels{0, 1, "0-1"};

const Range& rangeOf(Reading reading)
{
    return reading == Reading::level ? levels
           : reading == Reading::count ? slotKind(Slot::count).range
                                       : slotKind(Slot::value).range;
}

// A text slot takes every word after it, however many.
bool takesText(Word first)
{
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        if (isKeyword(commandForms[f].pattern[0], first) && commandForms[f].pattern[1].slot == Slot::text) {
            return true;
        }
    }
    return false;
}

void appendChoices(TextLine& text, const SlotKind& kind)
{
    appendList(text, kind.range.high + 1, [&](std::size_t i) { return kind.choices[i]; });
}

void appendGroupNames(TextLine& text)
{
    appendList(text, commandGroupCount, [](std::size_t g) { return commandGroups[g].name; });
}

// A slot's values as a message says them: "0-7", "a, b or c".
void appendRange(TextLine& text, const SlotKind& kind)
{
    if (kind.reading == SlotReading::choice) {
        appendChoices(text, kind);
    } else if (kind.reading == SlotReading::topic) {
        appendGroupNames(text);
    } else {
        text.append(kind.range.text);
    }
}

class LineParser {
public:
    LineParser(const char* line, std::size_t length, Command& command, TextLine& error)
        : command_(command), error_(error), line_(line), length_(length)
    {
        splitWords(line, length, split_);
    }

    bool parse();

private:
    bool controlFree();

    bool more() const { return next_ < split_.count; }
    Word peek() const { return split_.words[next_]; }
    // Takes the next word into the command's words.
    Word take();

    bool fail(const char* message);
    bool failWord(const char* before, Word word, const char* after);
    bool numberWord(Word word, std::uint32_t& value);
    bool end();
    bool expectation(const Range& range);
    bool rangeWord(Word word, const Range& range);

    bool missingSlot(const SlotKind& kind);
    bool slot(const SlotKind& kind);
    bool number(const SlotKind& kind);
    bool choice(const SlotKind& kind);
    bool time();
    bool topic(const SlotKind& kind);
    bool finish(const CommandForm& form);
    void appendKeywords(TextLine& list, const bool* alive, std::size_t position);

    Command& command_;
    TextLine& error_;
    const char* line_;
    std::size_t length_;
    Words split_;
    std::size_t next_ = 0;
};

// Text that reaches a terminal is printable: a control character in a line
// (a NUL, an escape) refuses it whole, in a comment too. Only the line end
// may be CR or LF.
bool LineParser::controlFree()
{
    std::size_t contentLength = length_;
    while (contentLength > 0 && (line_[contentLength - 1] == '\r' || line_[contentLength - 1] == '\n')) {
        --contentLength;
    }
    for (std::size_t i = 0; i < contentLength; ++i) {
        const auto byte = static_cast<unsigned char>(line_[i]);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            error_.clear();
            error_.append("column ").appendDecimal(i + 1).append(": control character ");
            error_.appendEscaped(line_ + i, 1).append(" (a line holds printable text only)");
            return false;
        }
    }
    return true;
}

Word LineParser::take()
{
    const Word word = split_.words[next_++];
    if (!command_.words.empty()) {
        command_.words.append(' ');
    }
    command_.words.append(word.data(), word.size());
    return word;
}

bool LineParser::fail(const char* message)
{
    error_.clear();
    if (!command_.words.empty()) {
        error_.append(command_.words.text()).append(": ");
    }
    error_.append(message);
    return false;
}

bool LineParser::failWord(const char* before, Word word, const char* after)
{
    TextLine message;
    message.append(before).append('\'');
    message.appendEscaped(word.data(), word.size() < shownWordLength ? word.size() : shownWordLength);
    if (word.size() > shownWordLength) {
        message.append("...");
    }
    message.append('\'').append(after);
    return fail(message.text());
}

// Every number of a line, a slot's or an expectation's: 32 bits at most.
bool LineParser::numberWord(Word word, std::uint32_t& value)
{
    std::uint64_t parsed = 0;
    switch (parseNumber(word, UINT32_MAX, parsed)) {
    case NumberParse::bad:
        return failWord("bad number ", word, " (decimal, or hex after 0x)");
    case NumberParse::tooLarge:
        return failWord("number ", word, " is too large");
    case NumberParse::ok:
        break;
    }
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

bool LineParser::end()
{
    if (more()) {
        return failWord("unexpected ", peek(), "");
    }
    return true;
}

bool LineParser::rangeWord(Word word, const Range& range)
{
    Expectation& expected = command_.expectation;
    const std::size_t dots = word.find("..");
    if (dots == Word::npos || !parseNumberIn(word.substr(0, dots), 0, UINT32_MAX, expected.low)
        || !parseNumberIn(word.substr(dots + 2), 0, UINT32_MAX, expected.high)) {
        return failWord("bad range ", word, " (LO..HI)");
    }
    if (expected.low > expected.high) {
        return failWord("range ", word, " is empty");
    }
    if (expected.high > range.high) {
        TextLine after;
        after.append(" reaches beyond ").append(range.text);
        return failWord("range ", word, after.text());
    }
    return true;
}

// After a reading command: nothing, `== V` or `in LO..HI`.
bool LineParser::expectation(const Range& range)
{
    if (!more()) {
        return true;
    }
    const Word keyword = peek();
    const bool equal = keyword == equalsWord;
    if (!equal && keyword != withinWord) {
        return end();
    }
    ++next_;
    if (!more()) {
        TextLine what;
        what.append("missing value after '").append(keyword.data(), keyword.size()).append('\'');
        return fail(what.text());
    }
    const Word word = split_.words[next_++];
    Expectation& expected = command_.expectation;
    expected.present = true;
    if (equal) {
        if (!numberWord(word, expected.low)) {
            return false;
        }
        if (expected.low > range.high) {
            TextLine after;
            after.append(" is outside ").append(range.text);
            return failWord("expected ", word, after.text());
        }
        expected.high = expected.low;
    } else if (!rangeWord(word, range)) {
        return false;
    }
    return end();
}

bool LineParser::missingSlot(const SlotKind& kind)
{
    TextLine message;
    message.append("missing ").append(kind.name).append(" (");
    appendRange(message, kind);
    message.append(')');
    return fail(message.text());
}

bool LineParser::slot(const SlotKind& kind)
{
    switch (kind.reading) {
    case SlotReading::number:
        return number(kind);
    case SlotReading::choice:
        return choice(kind);
    case SlotReading::time:
        return time();
    case SlotReading::text:
        command_.text = peek().data();
        command_.textLength = static_cast<std::size_t>(split_.contentEnd - peek().data());
        next_ = split_.count;
        return true;
    case SlotReading::topic:
        return topic(kind);
    }
    return false;
}

// in and out name a register as at the default base, like every other
// command, so a script runs unchanged on a board jumpered elsewhere: the
// host's port operations move the access to the board, and reach only its
// twelve ports. A board moved elsewhere is named in the refusal, for whoever
// typed its address on the bus.
bool LineParser::number(const SlotKind& kind)
{
    const Word word = peek();
    std::uint32_t value = 0;
    if (!numberWord(word, value)) {
        return false;
    }
    if (value < kind.range.low || value > kind.range.high) {
        TextLine before;
        before.append(kind.name).append(' ');
        TextLine after;
        after.append(" is outside ").append(kind.range.text);
        const std::uint16_t base = boardBaseAddress();
        if (kind.slot == Slot::address && base != ports::boardFirst) {
            after.append(" (its registers as at base ").appendHex(ports::boardFirst, 3).append("; on the bus at ");
            after.appendHex(base, 3).append('-').appendHex(base + ports::boardLast - ports::boardFirst, 3).append(')');
        }
        return failWord(before.text(), word, after.text());
    }
    kind.store(command_, value);
    take();
    return true;
}

bool LineParser::choice(const SlotKind& kind)
{
    for (std::uint32_t i = 0; i <= kind.range.high; ++i) {
        if (peek() == kind.choices[i]) {
            kind.store(command_, i);
            take();
            return true;
        }
    }
    TextLine before;
    before.append("unknown ").append(kind.name).append(' ');
    TextLine after;
    after.append(" (");
    appendChoices(after, kind);
    after.append(')');
    return failWord(before.text(), peek(), after.text());
}

// `wait 1.5ms` or `wait 500 us`: the grammar of every time.
bool LineParser::time()
{
    const Word first = take();
    Word time = first;
    if (isDurationNumber(first.data(), first.size()) && more() && peek() != equalsWord && peek() != withinWord) {
        const Word unit = take();
        time = Word(first.data(), static_cast<std::size_t>(unit.data() + unit.size() - first.data()));
    }
    const DurationParse result = parseDuration(time.data(), time.size(), command_.nanoseconds);
    if (result == DurationParse::ok) {
        return true;
    }
    TextLine hint;
    hint.append(' ').append(durationProblem(result));
    return failWord("time ", time, hint.text());
}

bool LineParser::topic(const SlotKind& kind)
{
    const Word word = peek();
    if (groupNamed(word) == nullptr) {
        TextLine before;
        before.append("unknown ").append(kind.name).append(' ');
        TextLine after;
        after.append(" (");
        appendGroupNames(after);
        after.append(')');
        return failWord(before.text(), word, after.text());
    }
    command_.text = word.data();
    command_.textLength = word.size();
    take();
    return true;
}

bool LineParser::finish(const CommandForm& form)
{
    command_.verb = form.verb;
    command_.form = &form;
    return form.reading == Reading::none ? end() : expectation(rangeOf(form.reading));
}

// "write, set or clear": the keywords the living forms allow at `position`.
void LineParser::appendKeywords(TextLine& list, const bool* alive, std::size_t position)
{
    const char* shown[maxCommandForms];
    std::size_t count = 0;
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        const char* const keyword = wordAt(commandForms[f], position).keyword;
        if (!alive[f] || keyword == nullptr) {
            continue;
        }
        bool seen = false;
        for (std::size_t i = 0; i < count; ++i) {
            seen = seen || Word(shown[i]) == keyword;
        }
        if (!seen) {
            shown[count++] = keyword;
        }
    }
    appendList(list, count, [&](std::size_t i) { return shown[i]; });
}

// The table's rows walked word by word: a keyword keeps the rows that have
// it there, a slot is read by its kind, and a row whose pattern has ended
// takes the rest as its expectation. What no row allows is named with the
// words the rows still living would take.
bool LineParser::parse()
{
    command_ = Command{};
    error_.clear();
    if (!controlFree()) {
        return false;
    }
    if (split_.count == 0) {
        return true;
    }
    if (split_.count > maxWords && !takesText(split_.words[0])) {
        return failWord("too many words from ", split_.words[maxWords], " on");
    }
    bool alive[maxCommandForms];
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        alive[f] = true;
    }
    for (std::size_t position = 0;; ++position) {
        const CommandForm* complete = nullptr;
        const CommandForm* slotted = nullptr;  // the first living row with a slot here
        bool matched = false;
        for (std::size_t f = 0; f < commandFormCount; ++f) {
            const PatternWord& part = wordAt(commandForms[f], position);
            if (!alive[f]) {
                continue;
            }
            if (part.ends()) {
                complete = complete == nullptr ? &commandForms[f] : complete;
            } else if (part.slot != Slot::none) {
                slotted = slotted == nullptr ? &commandForms[f] : slotted;
            } else {
                matched = matched || (more() && isKeyword(part, peek()));
            }
        }
        const Slot slotHere = slotted == nullptr ? Slot::none : wordAt(*slotted, position).slot;
        if (!more()) {
            if (complete == nullptr && slotHere == Slot::text) {
                // `print` alone prints an empty line.
                complete = slotted;
            }
            if (complete != nullptr) {
                return finish(*complete);
            }
            if (slotted != nullptr) {
                return missingSlot(slotKind(slotHere));
            }
            TextLine what;
            what.append("missing operation (");
            appendKeywords(what, alive, position);
            what.append(')');
            return fail(what.text());
        }
        if (matched || slotted != nullptr) {
            for (std::size_t f = 0; f < commandFormCount; ++f) {
                const PatternWord& part = wordAt(commandForms[f], position);
                alive[f] = alive[f] && (matched ? isKeyword(part, peek()) : part.slot != Slot::none);
            }
            if (matched) {
                take();
            } else if (!slot(slotKind(slotHere))) {
                return false;
            }
            continue;
        }
        if (complete != nullptr) {
            return finish(*complete);
        }
        if (position == 0) {
            command_.words.clear();
            return failWord("unknown command ", peek(), " (help lists them)");
        }
        TextLine after;
        after.append(" (");
        appendKeywords(after, alive, position);
        after.append(')');
        return failWord("unknown operation ", peek(), after.text());
    }
}

}  // namespace

bool parseLine(const char* line, std::size_t length, Command& command, TextLine& error)
{
    return LineParser(line, length, command, error).parse();
}
