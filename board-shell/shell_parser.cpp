/*
 * Turns one shell line into a Command, or into a one-line error message. LineParser first splits
 * the line into blank-separated words, stopping at a '#' that begins a word. parse() then
 * dispatches on the first word to a per-group parser, which consumes words in order through
 * number, direction and expectation. Each accepted word is appended to the command's words by
 * take(), so an error names what was already read, as in "ctr 0 mode: mode '9' is outside 0-5".
 * readingOf tells callers which verbs yield a value.
 */
#include "board-shell/shell_parser.h"

#include "board/ports.h"
#include "text/duration.h"

namespace {

// The longest command has five words (ctr 0 latch in LO..HI); a few more
// still get "unexpected" naming the word, and past these the line is refused
// naming the first word beyond.
constexpr std::size_t maxWords = 8;

// A word shown in a message is cut here, so a pasted blob stays one line.
constexpr std::size_t shownWordLength = 24;

// A view into the line being parsed. begin points into the caller's buffer and is not terminated,
// so length bounds every use.
struct Word {
    const char* begin = nullptr;
    std::size_t length = 0;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True only on an exact match. A shorter text meets its terminator against a word character and
// fails; a longer one fails the final terminator check.
bool wordIs(const Word& word, const char* text)
{
    std::size_t i = 0;
    for (; i < word.length; ++i) {
        if (text[i] != word.begin[i]) {
            return false;
        }
    }
    return text[i] == '\0';
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // 99 exceeds both bases, so parseNumber's digit check rejects any other character.
    return 99;
}

enum class NumberParse { ok, bad, tooLarge };

// Reads a decimal number, or hex after a 0x prefix that has at least one digit after it. "0x"
// alone stays decimal and fails on the 'x'. value is written only on success.
NumberParse parseNumber(const char* text, std::size_t length, std::uint32_t& value)
{
    std::uint32_t base = 10;
    if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
        length -= 2;
    }
    if (length == 0) {
        return NumberParse::bad;
    }
    std::uint64_t result = 0;
    bool tooLarge = false;
    for (std::size_t i = 0; i < length; ++i) {
        const int digit = digitValue(text[i]);
        if (digit >= static_cast<int>(base)) {
            return NumberParse::bad;
        }
        result = result * base + static_cast<std::uint32_t>(digit);
        // Past 32 bits the number is marked too large and restarted at 0, so the 64-bit sum cannot
        // itself overflow. Scanning goes on so that a later bad digit still reports bad:
        // 99999999999z is bad, while 4294967296 is too large.
        if (result > 0xFFFFFFFFu) {
            tooLarge = true;
            result = 0;
        }
    }
    if (tooLarge) {
        return NumberParse::tooLarge;
    }
    value = static_cast<std::uint32_t>(result);
    return NumberParse::ok;
}

// Inclusive bounds for one kind of number.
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
constexpr Range boardPorts{ports::boardFirst, ports::boardLast, "the board's 0x300-0x30B"};
constexpr Range level{0, 1, "0-1"};

// Parses one line held as split words, filling the caller's command and error in place. words_
// keeps maxWords + 1 entries so the first word past the limit can be named, while count_ keeps
// counting beyond it.
class LineParser {
public:
    LineParser(const char* line, std::size_t length, Command& command, TextLine& error)
        : command_(command), error_(error)
    {
        split(line, length);
    }

    bool parse();

private:
    void split(const char* line, std::size_t length);

    bool more() const { return next_ < count_; }
    const Word& peek() const { return words_[next_]; }
    // Takes the next word into the command's words.
    const Word& take();

    bool fail(const char* message);
    bool failWord(const char* before, const Word& word, const char* after);
    bool missing(const char* what);
    bool number(const char* what, const Range& range, std::uint32_t& value);
    bool direction(bool& in);
    bool end();
    bool expectation(const Range& range);
    bool rangeWord(const Word& word, const Range& range);

    bool parseDio();
    bool parsePpi();
    bool parseCtr();
    bool parseWait();
    bool parsePrint();

    Command& command_;
    TextLine& error_;
    Word words_[maxWords + 1];
    std::size_t count_ = 0;
    std::size_t next_ = 0;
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
        // A '#' starts a comment only at the start of a word; in a#b it is part of the word.
        if (p == end || *p == '#') {
            break;
        }
        Word word{p, 0};
        while (p < end && !isSpace(*p)) {
            ++p;
        }
        word.length = static_cast<std::size_t>(p - word.begin);
        // Updated after each word, so it ends at the last word's end, leaving out trailing blanks
        // and any comment.
        contentEnd_ = p;
        // Words past maxWords + 1 are counted but not stored; parse refuses such lines unless they
        // are print.
        if (count_ <= maxWords) {
            words_[count_] = word;
        }
        ++count_;
    }
}

const Word& LineParser::take()
{
    // Moves past the word and records it, separated by a space, in command_.words. Messages use it
    // as their prefix, and so does a failed expectation at run time.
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
    // Prefixes the words taken so far; with none, the message stands alone.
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
    // A 30-character word, for example, shows its first 24 characters followed by "...".
    message.append(word.begin, word.length < shownWordLength ? word.length : shownWordLength);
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

bool LineParser::number(const char* what, const Range& range, std::uint32_t& value)
{
    // When words run out, the message names what was wanted together with its range, e.g. "dio
    // set: missing line (0-7)".
    if (!more()) {
        TextLine message;
        message.append(what).append(" (").append(range.text).append(')');
        return missing(message.text());
    }
    // The word is taken only after it passes, so a refused number is quoted in the message but not
    // added to the prefix.
    const Word word = peek();
    switch (parseNumber(word.begin, word.length, value)) {
    case NumberParse::bad:
        return failWord("bad number ", word, " (decimal, or hex after 0x)");
    case NumberParse::tooLarge:
        return failWord("number ", word, " is too large");
    case NumberParse::ok:
        break;
    }
    // Example: dio set 9 gives "dio set: line '9' is outside 0-7".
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
    // Any word left over is refused by name; end() is the last step of most commands' grammar.
    if (more()) {
        return failWord("unexpected ", peek(), "");
    }
    return true;
}

bool LineParser::rangeWord(const Word& word, const Range& range)
{
    Expectation& expected = command_.expectation;
    std::size_t dots = 0;
    // Finds the first ".." pair: dots stops at its first dot, or reaches length - 1 when there is
    // none.
    while (dots + 1 < word.length && !(word.begin[dots] == '.' && word.begin[dots + 1] == '.')) {
        ++dots;
    }
    // Example: 0x10..0x1F gives dots 4, with low read from "0x10" and high from the four
    // characters after the pair. An empty side, as in ..5, fails parseNumber as bad.
    if (dots + 1 >= word.length
        || parseNumber(word.begin, dots, expected.low) != NumberParse::ok
        || parseNumber(word.begin + dots + 2, word.length - dots - 2, expected.high) != NumberParse::ok) {
        return failWord("bad range ", word, " (LO..HI)");
    }
    if (expected.low > expected.high) {
        return failWord("range ", word, " is empty");
    }
    // Only high is checked against the range, because low is no larger and every range passed here
    // starts at 0.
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
    // A word other than == or in is left to end(), which names it as unexpected.
    if (!equal && !wordIs(keyword, "in")) {
        return end();
    }
    // The keyword and value are skipped with next_ rather than take(). That way command_.words,
    // which execute quotes when a value misses, holds just the reading command without the
    // expectation.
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
        switch (parseNumber(word.begin, word.length, expected.low)) {
        case NumberParse::bad:
            return failWord("bad number ", word, " (decimal, or hex after 0x)");
        case NumberParse::tooLarge:
            return failWord("number ", word, " is too large");
        case NumberParse::ok:
            break;
        }
        if (expected.low > range.high) {
            TextLine after;
            after.append(" is outside ").append(range.text);
            return failWord("expected ", word, after.text());
        }
        // An exact value is held as the one-point range low..low.
        expected.high = expected.low;
    } else if (!rangeWord(word, range)) {
        return false;
    }
    return end();
}

bool LineParser::parse()
{
    // Starts from a default command and an empty error, so nothing from an earlier line carries
    // over. A blank or comment-only line parses as that default.
    command_ = Command{};
    error_.clear();
    if (count_ == 0) {
        return true;
    }
    // print is exempt because its text is taken as one span up to contentEnd_, not from the stored
    // words. For any other command the ninth word is named, e.g. "too many words from 'x' on".
    if (count_ > maxWords && !wordIs(words_[0], "print")) {
        return failWord("too many words from ", words_[maxWords], " on");
    }
    const Word& first = peek();
    // Checked before take() because parsePrint takes the word itself.
    if (wordIs(first, "print")) {
        return parsePrint();
    }
    take();
    if (wordIs(first, "dio")) {
        return parseDio();
    }
    if (wordIs(first, "ppi")) {
        return parsePpi();
    }
    if (wordIs(first, "ctr")) {
        return parseCtr();
    }
    if (wordIs(first, "wait")) {
        return parseWait();
    }
    std::uint32_t value = 0;
    if (wordIs(first, "in")) {
        command_.verb = Verb::portIn;
        if (!number("port", boardPorts, value)) {
            return false;
        }
        command_.address = static_cast<std::uint16_t>(value);
        return expectation(anyByte);
    }
    if (wordIs(first, "out")) {
        command_.verb = Verb::portOut;
        if (!number("port", boardPorts, value)) {
            return false;
        }
        command_.address = static_cast<std::uint16_t>(value);
        return number("value", anyByte, command_.value) && end();
    }
    if (wordIs(first, "help")) {
        command_.verb = Verb::help;
        return end();
    }
    if (wordIs(first, "quit")) {
        command_.verb = Verb::quit;
        return end();
    }
    // Cleared so the message does not repeat the unknown word as its prefix.
    command_.words.clear();
    return failWord("unknown command ", first, " (help lists them)");
}

bool LineParser::parseDio()
{
    if (!more()) {
        return missing("operation (write, set, clear, toggle, outputs, read or input)");
    }
    const Word& operation = peek();
    std::uint32_t value = 0;
    if (wordIs(operation, "write")) {
        take();
        command_.verb = Verb::dioWrite;
        return number("value", anyByte, command_.value) && end();
    }
    if (wordIs(operation, "set") || wordIs(operation, "clear") || wordIs(operation, "toggle")
        || wordIs(operation, "input")) {
        // The verb is chosen before take(). operation still refers to the stored word, which
        // take() does not move.
        command_.verb = wordIs(operation, "set")     ? Verb::dioSet
                        : wordIs(operation, "clear") ? Verb::dioClear
                        : wordIs(operation, "toggle") ? Verb::dioToggle
                                                      : Verb::dioInput;
        take();
        if (!number("line", lines, value)) {
            return false;
        }
        command_.line = static_cast<std::uint8_t>(value);
        // Only dio input reads a value, a level of 0 or 1, so only it may carry an expectation.
        return command_.verb == Verb::dioInput ? expectation(level) : end();
    }
    if (wordIs(operation, "outputs") || wordIs(operation, "read")) {
        command_.verb = wordIs(operation, "outputs") ? Verb::dioOutputs : Verb::dioRead;
        take();
        return expectation(anyByte);
    }
    return failWord("unknown operation ", operation, " (write, set, clear, toggle, outputs, read or input)");
}

bool LineParser::parsePpi()
{
    if (!more()) {
        return missing("operation (mode, read or write)");
    }
    const Word& operation = peek();
    if (wordIs(operation, "mode")) {
        take();
        command_.verb = Verb::ppiMode;
        // Reads one direction per element of portIn, which runAction passes as ports a, b and c.
        for (bool& in : command_.portIn) {
            if (!direction(in)) {
                return false;
            }
        }
        return end();
    }
    if (!wordIs(operation, "read") && !wordIs(operation, "write")) {
        return failWord("unknown operation ", operation, " (mode, read or write)");
    }
    command_.verb = wordIs(operation, "read") ? Verb::ppiRead : Verb::ppiWrite;
    take();
    if (!more()) {
        return missing("port (a, b or c)");
    }
    const Word& port = peek();
    // Only a single letter from a to c is a port; it becomes index 0 to 2.
    if (port.length != 1 || port.begin[0] < 'a' || port.begin[0] > 'c') {
        return failWord("unknown port ", port, " (a, b or c)");
    }
    command_.port = static_cast<std::uint8_t>(port.begin[0] - 'a');
    take();
    if (command_.verb == Verb::ppiRead) {
        return expectation(anyByte);
    }
    return number("value", anyByte, command_.value) && end();
}

bool LineParser::parseCtr()
{
    std::uint32_t value = 0;
    // The channel comes before the operation, as in ctr 1 load 1000.
    if (!number("channel", channels, value)) {
        return false;
    }
    command_.channel = static_cast<std::uint8_t>(value);
    if (!more()) {
        return missing("operation (mode, load, read, latch or mode0)");
    }
    const Word& operation = peek();
    if (wordIs(operation, "mode")) {
        take();
        command_.verb = Verb::ctrMode;
        if (!number("mode", modes, value)) {
            return false;
        }
        command_.mode = static_cast<std::uint8_t>(value);
        return end();
    }
    if (wordIs(operation, "load")) {
        take();
        command_.verb = Verb::ctrLoad;
        return number("count", anyCount, command_.value) && end();
    }
    if (wordIs(operation, "read") || wordIs(operation, "latch")) {
        command_.verb = wordIs(operation, "read") ? Verb::ctrRead : Verb::ctrLatch;
        take();
        return expectation(anyCount);
    }
    if (wordIs(operation, "mode0")) {
        take();
        command_.verb = Verb::ctrMode0;
        return end();
    }
    return failWord("unknown operation ", operation, " (mode, load, read, latch or mode0)");
}

// `wait 1.5ms` or `wait 500 us`: the grammar of every time.
bool LineParser::parseWait()
{
    command_.verb = Verb::wait;
    if (!more()) {
        TextLine what;
        what.append("time (").append(durationExamples).append(')');
        return missing(what.text());
    }
    // When the first word is a bare number and another word follows, that word is taken too. time
    // is then stretched over both words, including the blanks between them: wait 500 us parses the
    // span "500 us".
    const Word first = take();
    Word time = first;
    if (isDurationNumber(first.begin, first.length) && more()) {
        const Word& unit = take();
        time.length = static_cast<std::size_t>(unit.begin + unit.length - first.begin);
    }
    const DurationParse result = parseDuration(time.begin, time.length, command_.nanoseconds);
    if (result == DurationParse::ok) {
        return end();
    }
    // The error quotes the whole span and ends with durationProblem's hint for the result.
    TextLine hint;
    hint.append(' ').append(durationProblem(result));
    return failWord("time ", time, hint.text());
}

bool LineParser::parsePrint()
{
    command_.verb = Verb::print;
    take();
    // The text runs from the second word to contentEnd_, keeping inner spacing but dropping
    // trailing blanks and any comment: print a  b # x gives "a  b".
    if (count_ > 1) {
        command_.text = words_[1].begin;
        command_.textLength = static_cast<std::size_t>(contentEnd_ - words_[1].begin);
    }
    return true;
}

}  // namespace

// Sorts verbs by the value they yield: a level, a byte or a count. Commands that only act yield
// none.
Reading readingOf(Verb verb)
{
    switch (verb) {
    case Verb::dioInput:
        return Reading::level;
    case Verb::dioOutputs:
    case Verb::dioRead:
    case Verb::ppiRead:
    case Verb::portIn:
        return Reading::byte;
    case Verb::ctrRead:
    case Verb::ctrLatch:
        return Reading::count;
    default:
        return Reading::none;
    }
}

// Each call builds a fresh LineParser over the line and overwrites command and error.
bool parseLine(const char* line, std::size_t length, Command& command, TextLine& error)
{
    return LineParser(line, length, command, error).parse();
}
