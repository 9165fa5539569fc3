#include "programs/board-shell/shell_parser.h"

#include <string_view>

#include "board/ports.h"
#include "platform/board_offset.h"
#include "text/duration.h"
#include "text/number.h"

namespace {

// The longest command has five words (ctr 0 latch in LO..HI); a few more
// still get "unexpected" naming the word, and past these the line is refused
// naming the first word beyond.
constexpr std::size_t maxWords = 8;

// A word shown in a message is cut here, so a pasted blob stays one line.
constexpr std::size_t shownWordLength = 24;

struct Word {
    const char* begin = nullptr;
    std::size_t length = 0;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// `text` ends at a NUL or, in a pattern, at a blank: never read past it.
bool wordIs(const Word& word, const char* text)
{
    std::size_t i = 0;
    for (; i < word.length; ++i) {
        if (text[i] == '\0' || text[i] == ' ' || text[i] != word.begin[i]) {
            return false;
        }
    }
    return text[i] == '\0' || text[i] == ' ';
}

struct Range {
    std::uint32_t low;
    std::uint32_t high;
    const char* text;  // as a message says it
};

constexpr Range anyByte{0, 0xFF, "0x00-0xFF"};
constexpr Range anyCount{0, 0xFFFF, "0-65535 (0 counts 65536)"};
constexpr Range lines{0, 7, "0-7"};
constexpr Range channels{0, 2, "0-2"};
constexpr Range modes{0, 5, "0-5"};
constexpr Range level{0, 1, "0-1"};
constexpr Range repeatCounts{1, 0xFFFFFFFF, "1-4294967295"};

enum class Slot : std::uint8_t {
    keyword,
    value,
    count,
    line,
    bit,
    channel,
    mode,
    address,
    port,
    direction,
    time,
    text,
    times,
    topic,
};

struct SlotName {
    const char* name;
    Slot slot;
};

constexpr SlotName slotNames[] = {
    {"VALUE", Slot::value},     {"COUNT", Slot::count},         {"LINE", Slot::line},
    {"BIT", Slot::bit},         {"CHANNEL", Slot::channel},     {"MODE", Slot::mode},
    {"ADDRESS", Slot::address}, {"PORT", Slot::port},           {"DIR", Slot::direction},
    {"TIME", Slot::time},       {"TEXT", Slot::text},           {"TIMES", Slot::times},
    {"TOPIC", Slot::topic},
};

// Word `index` of a form's pattern, when it has that many.
bool patternWord(const CommandForm& form, std::size_t index, Word& word)
{
    const char* p = form.pattern;
    for (;;) {
        const char* const begin = p;
        while (*p != '\0' && *p != ' ') {
            ++p;
        }
        if (index == 0) {
            word = Word{begin, static_cast<std::size_t>(p - begin)};
            return word.length > 0;
        }
        if (*p == '\0') {
            return false;
        }
        ++p;
        --index;
    }
}

Slot slotOf(const Word& patternWord)
{
    if (patternWord.begin[0] < 'A' || patternWord.begin[0] > 'Z') {
        return Slot::keyword;
    }
    for (const SlotName& named : slotNames) {
        if (wordIs(patternWord, named.name)) {
            return named.slot;
        }
    }
    return Slot::keyword;
}

const Range& rangeOf(Reading reading)
{
    return reading == Reading::level ? level : reading == Reading::count ? anyCount : anyByte;
}

constexpr std::size_t maxForms = maxCommandForms;

class LineParser {
public:
    LineParser(const char* line, std::size_t length, Command& command, TextLine& error)
        : command_(command), error_(error), line_(line), length_(length)
    {
        split(line, length);
    }

    bool parse();

private:
    void split(const char* line, std::size_t length);
    bool controlFree();

    bool more() const { return next_ < count_; }
    const Word& peek() const { return words_[next_]; }
    // Takes the next word into the command's words.
    const Word& take();

    bool fail(const char* message);
    bool failWord(const char* before, const Word& word, const char* after);
    bool missing(const char* what);
    bool missingSlot(Slot slot);
    bool numberWord(const Word& word, std::uint32_t& value);
    bool number(const char* what, const Range& range, std::uint32_t& value);
    bool direction(bool& in);
    bool end();
    bool expectation(const Range& range);
    bool rangeWord(const Word& word, const Range& range);

    bool slot(Slot slot);
    bool boardPort();
    bool time();
    bool topic();
    bool finish(const CommandForm& form);
    void appendKeywords(TextLine& list, const bool* alive, std::size_t position);

    Command& command_;
    TextLine& error_;
    TextLine boardPortsText_;
    const char* line_;
    std::size_t length_;
    Word words_[maxWords + 1];
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::size_t directions_ = 0;
    const char* contentEnd_ = nullptr;  // before a comment and trailing blanks
};

void LineParser::split(const char* line, std::size_t length)
{
    const char* const end = line + length;
    const char* p = line;
    contentEnd_ = line;
    while (p < end) {
        while (p < end && isSpace(*p)) {
            ++p;
        }
        if (p == end || *p == '#') {
            break;
        }
        Word word{p, 0};
        while (p < end && !isSpace(*p)) {
            ++p;
        }
        word.length = static_cast<std::size_t>(p - word.begin);
        contentEnd_ = p;
        if (count_ <= maxWords) {
            words_[count_] = word;
        }
        ++count_;
    }
}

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

const Word& LineParser::take()
{
    const Word& word = words_[next_++];
    if (!command_.words.empty()) {
        command_.words.append(' ');
    }
    command_.words.append(word.begin, word.length);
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

bool LineParser::failWord(const char* before, const Word& word, const char* after)
{
    TextLine message;
    message.append(before).append('\'');
    message.appendEscaped(word.begin, word.length < shownWordLength ? word.length : shownWordLength);
    if (word.length > shownWordLength) {
        message.append("...");
    }
    message.append('\'').append(after);
    return fail(message.text());
}

bool LineParser::missing(const char* what)
{
    TextLine message;
    message.append("missing ").append(what);
    return fail(message.text());
}

// Every number of a line, a slot's or an expectation's: 32 bits at most.
bool LineParser::numberWord(const Word& word, std::uint32_t& value)
{
    std::uint64_t parsed = 0;
    switch (parseNumber(std::string_view(word.begin, word.length), UINT32_MAX, parsed)) {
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

bool LineParser::number(const char* what, const Range& range, std::uint32_t& value)
{
    if (!more()) {
        TextLine message;
        message.append(what).append(" (").append(range.text).append(')');
        return missing(message.text());
    }
    const Word word = peek();
    if (!numberWord(word, value)) {
        return false;
    }
    if (value < range.low || value > range.high) {
        TextLine before;
        before.append(what).append(' ');
        TextLine after;
        after.append(" is outside ").append(range.text);
        return failWord(before.text(), word, after.text());
    }
    take();
    return true;
}

// in and out name a register as at the default base, like every other
// command, so a script runs unchanged on a board jumpered elsewhere: the
// host's port operations move the access to the board, and reach only its
// twelve ports. A board moved elsewhere is named in the refusal, for whoever
// typed its address on the bus.
bool LineParser::boardPort()
{
    boardPortsText_.append("the board's ").appendHex(ports::boardFirst, 3).append('-').appendHex(ports::boardLast, 3);
    if (boardOffset != 0) {
        boardPortsText_.append(" (its registers as at base 0x300; on the bus at ")
            .appendHex(onBus(ports::boardFirst), 3)
            .append('-')
            .appendHex(onBus(ports::boardLast), 3)
            .append(')');
    }
    std::uint32_t value = 0;
    if (!number("port", Range{ports::boardFirst, ports::boardLast, boardPortsText_.text()}, value)) {
        return false;
    }
    command_.address = static_cast<std::uint16_t>(value);
    return true;
}

bool LineParser::direction(bool& in)
{
    if (!more()) {
        return missing("direction (in or out)");
    }
    if (wordIs(peek(), "in")) {
        in = true;
    } else if (wordIs(peek(), "out")) {
        in = false;
    } else {
        return failWord("unknown direction ", peek(), " (in or out)");
    }
    take();
    return true;
}

bool LineParser::end()
{
    if (more()) {
        return failWord("unexpected ", peek(), "");
    }
    return true;
}

bool LineParser::rangeWord(const Word& word, const Range& range)
{
    Expectation& expected = command_.expectation;
    std::size_t dots = 0;
    while (dots + 1 < word.length && !(word.begin[dots] == '.' && word.begin[dots + 1] == '.')) {
        ++dots;
    }
    if (dots + 1 >= word.length
        || !parseNumberIn(std::string_view(word.begin, dots), 0, UINT32_MAX, expected.low)
        || !parseNumberIn(std::string_view(word.begin + dots + 2, word.length - dots - 2), 0, UINT32_MAX,
                          expected.high)) {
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
    const bool equal = wordIs(keyword, "==");
    if (!equal && !wordIs(keyword, "in")) {
        return end();
    }
    ++next_;
    if (!more()) {
        TextLine what;
        what.append("value after '").append(keyword.begin, keyword.length).append('\'');
        return missing(what.text());
    }
    const Word word = words_[next_++];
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

bool LineParser::missingSlot(Slot slot)
{
    switch (slot) {
    case Slot::value:
        return number("value", anyByte, command_.value);
    case Slot::count:
        return number("count", anyCount, command_.value);
    case Slot::line:
    case Slot::bit:
        return missing("line (0-7)");
    case Slot::channel:
        return missing("channel (0-2)");
    case Slot::mode:
        return missing("mode (0-5)");
    case Slot::address:
        return missing("port (the board's 0x300-0x30B)");
    case Slot::port:
        return missing("port (a, b or c)");
    case Slot::direction:
        return missing("direction (in or out)");
    case Slot::time: {
        TextLine what;
        what.append("time (").append(durationExamples).append(')');
        return missing(what.text());
    }
    case Slot::times:
        return missing("count (1-4294967295)");
    case Slot::topic:
    case Slot::text:
    case Slot::keyword:
        break;
    }
    return missing("word");
}

bool LineParser::slot(Slot slot)
{
    std::uint32_t value = 0;
    switch (slot) {
    case Slot::value:
        return number("value", anyByte, command_.value);
    case Slot::count:
        return number("count", anyCount, command_.value);
    case Slot::times:
        return number("count", repeatCounts, command_.value);
    case Slot::line:
    case Slot::bit:
        if (!number("line", lines, value)) {
            return false;
        }
        command_.line = static_cast<std::uint8_t>(value);
        return true;
    case Slot::channel:
        if (!number("channel", channels, value)) {
            return false;
        }
        command_.channel = static_cast<std::uint8_t>(value);
        return true;
    case Slot::mode:
        if (!number("mode", modes, value)) {
            return false;
        }
        command_.mode = static_cast<std::uint8_t>(value);
        return true;
    case Slot::address:
        return boardPort();
    case Slot::port: {
        const Word& port = peek();
        if (port.length != 1 || port.begin[0] < 'a' || port.begin[0] > 'c') {
            return failWord("unknown port ", port, " (a, b or c)");
        }
        command_.port = static_cast<std::uint8_t>(port.begin[0] - 'a');
        take();
        return true;
    }
    case Slot::direction:
        return direction(command_.portIn[directions_++ % 3]);
    case Slot::time:
        return time();
    case Slot::text:
        command_.text = peek().begin;
        command_.textLength = static_cast<std::size_t>(contentEnd_ - peek().begin);
        next_ = count_;
        return true;
    case Slot::topic:
        return topic();
    case Slot::keyword:
        break;
    }
    return false;
}

// `wait 1.5ms` or `wait 500 us`: the grammar of every time.
bool LineParser::time()
{
    const Word first = take();
    Word time = first;
    if (isDurationNumber(first.begin, first.length) && more() && !wordIs(peek(), "==") && !wordIs(peek(), "in")) {
        const Word& unit = take();
        time.length = static_cast<std::size_t>(unit.begin + unit.length - first.begin);
    }
    const DurationParse result = parseDuration(time.begin, time.length, command_.nanoseconds);
    if (result == DurationParse::ok) {
        return true;
    }
    TextLine hint;
    hint.append(' ').append(durationProblem(result));
    return failWord("time ", time, hint.text());
}

bool LineParser::topic()
{
    const Word& word = peek();
    if (groupNamed(word.begin, word.length) == nullptr) {
        TextLine after;
        after.append(" (");
        for (std::size_t g = 0; g < commandGroupCount; ++g) {
            after.append(commandGroups[g].name).append(g + 2 < commandGroupCount ? ", " : g + 2 == commandGroupCount ? " or " : ")");
        }
        return failWord("unknown group ", word, after.text());
    }
    command_.text = word.begin;
    command_.textLength = word.length;
    take();
    return true;
}

bool LineParser::finish(const CommandForm& form)
{
    command_.verb = form.verb;
    const Reading reading = readingOf(form.verb);
    return reading == Reading::none ? end() : expectation(rangeOf(reading));
}

// "write, set or clear": the keywords the living forms allow at `position`.
void LineParser::appendKeywords(TextLine& list, const bool* alive, std::size_t position)
{
    Word shown[maxForms];
    std::size_t count = 0;
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        Word word;
        if (!alive[f] || !patternWord(commandForms[f], position, word) || slotOf(word) != Slot::keyword) {
            continue;
        }
        bool seen = false;
        for (std::size_t i = 0; i < count; ++i) {
            seen = seen || (shown[i].length == word.length && wordIs(shown[i], word.begin));
        }
        if (!seen && count < maxForms) {
            shown[count++] = word;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        list.append(shown[i].begin, shown[i].length).append(i + 2 < count ? ", " : i + 2 == count ? " or " : "");
    }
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
    if (count_ == 0) {
        return true;
    }
    if (count_ > maxWords && !wordIs(words_[0], "print")) {
        return failWord("too many words from ", words_[maxWords], " on");
    }
    bool alive[maxForms];
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        alive[f] = true;
    }
    for (std::size_t position = 0;; ++position) {
        const CommandForm* complete = nullptr;
        bool anyKeyword = false;
        bool anySlot = false;
        Slot slotHere = Slot::keyword;
        for (std::size_t f = 0; f < commandFormCount; ++f) {
            Word word;
            if (!alive[f]) {
                continue;
            }
            if (!patternWord(commandForms[f], position, word)) {
                complete = complete == nullptr ? &commandForms[f] : complete;
            } else if (slotOf(word) == Slot::keyword) {
                anyKeyword = true;
            } else {
                anySlot = true;
                slotHere = slotOf(word);
            }
        }
        if (!more()) {
            for (std::size_t f = 0; f < commandFormCount && complete == nullptr && slotHere == Slot::text; ++f) {
                // `print` alone prints an empty line.
                complete = alive[f] ? &commandForms[f] : nullptr;
            }
            if (complete != nullptr) {
                return finish(*complete);
            }
            if (anySlot) {
                return missingSlot(slotHere);
            }
            TextLine what;
            what.append("operation (");
            appendKeywords(what, alive, position);
            what.append(')');
            return missing(what.text());
        }
        bool matched = false;
        for (std::size_t f = 0; f < commandFormCount && anyKeyword; ++f) {
            Word word;
            matched = matched || (alive[f] && patternWord(commandForms[f], position, word)
                                  && slotOf(word) == Slot::keyword && wordIs(peek(), word.begin));
        }
        if (matched || anySlot) {
            for (std::size_t f = 0; f < commandFormCount; ++f) {
                Word word;
                const bool has = patternWord(commandForms[f], position, word);
                alive[f] = alive[f] && has
                           && (matched ? slotOf(word) == Slot::keyword && wordIs(peek(), word.begin)
                                       : slotOf(word) != Slot::keyword);
            }
            if (matched) {
                take();
            } else if (!slot(slotHere)) {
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

Reading readingOf(Verb verb)
{
    switch (verb) {
    case Verb::dioInput:
        return Reading::level;
    case Verb::dioOutputs:
    case Verb::dioRead:
    case Verb::ppiRead:
    case Verb::portIn:
    case Verb::ctrStatus:
        return Reading::byte;
    case Verb::ctrRead:
    case Verb::ctrLatch:
        return Reading::count;
    default:
        return Reading::none;
    }
}

bool parseLine(const char* line, std::size_t length, Command& command, TextLine& error)
{
    return LineParser(line, length, command, error).parse();
}

void completeLine(const char* line, std::size_t length, void (*offer)(const char* word, void* context), void* context)
{
    Word words[maxWords + 1];
    std::size_t count = 0;
    std::size_t i = 0;
    Word partial{line + length, 0};
    while (i < length) {
        while (i < length && isSpace(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < length && !isSpace(line[i])) {
            ++i;
        }
        if (i == start) {
            break;
        }
        const Word word{line + start, i - start};
        if (i == length) {
            partial = word;
        } else if (count <= maxWords) {
            words[count++] = word;
        } else {
            return;
        }
    }
    // Offered words, so each is offered once.
    const char* offered[maxForms * 2];
    std::size_t offeredCount = 0;
    const auto offerOnce = [&](const char* candidate) {
        Word whole;
        whole.begin = candidate;
        whole.length = 0;
        while (candidate[whole.length] != '\0' && candidate[whole.length] != ' ') {
            ++whole.length;
        }
        if (whole.length < partial.length) {
            return;
        }
        for (std::size_t c = 0; c < partial.length; ++c) {
            if (candidate[c] != partial.begin[c]) {
                return;
            }
        }
        for (std::size_t o = 0; o < offeredCount; ++o) {
            if (wordIs(whole, offered[o])) {
                return;
            }
        }
        if (offeredCount < maxForms * 2) {
            offered[offeredCount++] = candidate;
        }
        char word[24];
        std::size_t n = 0;
        for (; n < whole.length && n + 1 < sizeof word; ++n) {
            word[n] = candidate[n];
        }
        word[n] = '\0';
        offer(word, context);
    };
    for (std::size_t f = 0; f < commandFormCount; ++f) {
        bool fits = true;
        for (std::size_t w = 0; w < count && fits; ++w) {
            Word pattern;
            fits = patternWord(commandForms[f], w, pattern)
                   && (slotOf(pattern) != Slot::keyword || wordIs(words[w], pattern.begin));
            // A number and its unit are two words of one time.
            fits = fits && slotOf(pattern) != Slot::time && slotOf(pattern) != Slot::text;
        }
        Word next;
        if (!fits || !patternWord(commandForms[f], count, next)) {
            continue;
        }
        switch (slotOf(next)) {
        case Slot::keyword:
            offerOnce(next.begin);
            break;
        case Slot::direction:
            offerOnce("in");
            offerOnce("out");
            break;
        case Slot::topic:
            for (std::size_t g = 0; g < commandGroupCount; ++g) {
                offerOnce(commandGroups[g].name);
            }
            break;
        default:
            break;
        }
    }
}
