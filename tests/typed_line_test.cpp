#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/typed_line.h"

namespace {

std::deque<int> keys;

}  // namespace

// The keys this test types; -1 once they run out, as at the end of input.
int readKey()
{
    if (keys.empty()) {
        return -1;
    }
    const int key = keys.front();
    keys.pop_front();
    return key;
}

namespace {

struct Typed {
    int result;
    std::string line;
    std::string shown;
};

// The keys of one line, and the size of the buffer it is read into.
struct Keys {
    Keys(const char* typed, int bufferSize = 16) : text(typed), size(bufferSize) {}
    std::string text;
    int size;
};

// Types each text in turn, one line read per text, as one session.
std::vector<Typed> typeLines(const std::vector<Keys>& texts)
{
    std::vector<Typed> typed;
    std::ostringstream shown;
    std::streambuf* const saved = std::cout.rdbuf(shown.rdbuf());
    for (const Keys& text : texts) {
        keys.assign(text.text.begin(), text.text.end());
        shown.str("");
        std::vector<char> line(static_cast<std::size_t>(text.size), 'Z');
        const int result = readTypedLine("> ", line.data(), text.size);
        typed.push_back({result, result >= 0 ? std::string(line.data()) : std::string(), shown.str()});
    }
    std::cout.rdbuf(saved);
    return typed;
}

std::string repeated(const std::string& text, int count)
{
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

// The line, what the console shows meanwhile, and the line brought back by
// the up arrow, from a serial terminal's or the PC keyboard's bytes.
TEST(TypedLine, EditsAndBringsBackTheLineBefore)
{
    const std::string erase = "\b \b";
    struct Case {
        const char* name;
        std::vector<Keys> texts;
        Typed last;
    } const cases[] = {
        {"a line ends at CR", {"in 0x304\r"}, {8, "in 0x304", "> in 0x304\n"}},
        {"or at LF", {"dio read\n"}, {8, "dio read", "> dio read\n"}},
        {"backspace and DEL rub out", {"in 0x30X\x7f" "4\r", "ab\b\bc\r"},
         {1, "c", "> ab" + erase + erase + "c\n"}},
        {"backspace on an empty line does nothing", {"\b\x7fq\r"}, {1, "q", "> q\n"}},
        {"the up arrow brings back the line before", {"in 0x304\r", "\x1b[A\r"},
         {8, "in 0x304", "> in 0x304\n"}},
        {"over what was typed", {"quit\r", "abc\x1b[A\r"}, {4, "quit", "> abc" + erase + erase + erase + "quit\n"}},
        {"an empty line is not remembered", {"help\r", "\r", "\x1b[A\r"}, {4, "help", "> help\n"}},
        {"other escapes are dropped whole", {"a\x1b[B\x1b[1;5Cb\r"}, {2, "ab", "> ab\n"}},
        {"control bytes are not taken", {"a\x01\tb\r"}, {2, "ab", "> ab\n"}},
        {"a line too long gives its whole length, what fits kept", {"0123456789abcdefgh\r"},
         {18, "0123456789abcde", "> 0123456789abcdefgh\n"}},
        {"backspace takes back the keys past the room first", {"0123456789abcdefgh\b\b\b\b\r"},
         {14, "0123456789abcd", "> 0123456789abcdefgh" + repeated(erase, 4) + "\n"}},
        {"a line too long is not brought back", {"help\r", "0123456789abcdefgh\r", "\x1b[A\r"},
         {4, "help", "> help\n"}},
        {"the up arrow erases all of a line too long", {"help\r", "0123456789abcdefgh\x1b[A\r"},
         {4, "help", "> 0123456789abcdefgh" + repeated(erase, 18) + "help\n"}},
        {"in a smaller line too", {{"abcdef\r", 4}}, {6, "abc", "> abcdef\n"}},
        {"a line brought back into a smaller one is too long whole", {{"0123456789abcdef\r", 32}, {"\x1b[A\r", 8}},
         {16, "0123456", "> 0123456789abcdef\n"}},
        {"a short line brought back into a long one", {{"abc\r", 4}, {"\x1b[A\r", 32}}, {3, "abc", "> abc\n"}},
        {"Ctrl-C drops the line typed and prompts again", {"dio x\x03status\r"}, {6, "status", "> dio x^C\n> status\n"}},
        {"and what was kept past the room", {"0123456789abcdefgh\x03" "ab\r"}, {2, "ab", "> 0123456789abcdefgh^C\n> ab\n"}},
        {"Ctrl-D on an empty line ends the input", {"\x04"}, {-1, "", "> \n"}},
        {"but not on a line with text", {"ab\x04\r"}, {2, "ab", "> ab\n"}},
        {"the end of input after text gives the line", {"ab"}, {2, "ab", "> ab\n"}},
        {"the end of input on an empty line ends it", {""}, {-1, "", "> \n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Typed typed = typeLines(c.texts).back();
        EXPECT_EQ(typed.result, c.last.result);
        EXPECT_EQ(typed.line, c.last.line);
        EXPECT_EQ(typed.shown, c.last.shown);
    }
}

// What a reader of standard input gets: the line and its line feed, the
// keys past the room dropped rather than written past it.
TEST(TypedLine, WithItsLineFeedAsATerminalHandsItOver)
{
    struct Case {
        const char* name;
        std::string typed;
        int size;
        std::string given;
    } const cases[] = {
        {"a line", "in 0x304\r", 16, "in 0x304\n"},
        {"an empty line", "\r", 16, "\n"},
        {"a line that fills the room", "abcdef\r", 8, "abcdef\n"},
        {"a line past the room, cut", "0123456789abcdefghij\r", 8, "012345\n"},
        {"the end of input", "", 16, ""},
        {"Ctrl-D on an empty line", "\x04", 16, ""},
    };
    std::ostringstream shown;
    std::streambuf* const saved = std::cout.rdbuf(shown.rdbuf());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys.assign(c.typed.begin(), c.typed.end());
        // One byte past the room, to see that nothing lands there.
        std::vector<char> line(static_cast<std::size_t>(c.size) + 1, 'Z');
        const int length = readTypedLineWithFeed(line.data(), c.size);
        EXPECT_EQ(std::string(line.data(), static_cast<std::size_t>(length)), c.given);
        EXPECT_EQ(line.back(), 'Z');
    }
    std::cout.rdbuf(saved);
}

}  // namespace
