#include <gtest/gtest.h>

#include <string>

#include "text/escaped.h"

namespace {

// Text from outside, shown in an error line: one line, no byte that drives
// the terminal, every other byte as it was.
TEST(Escaped, ControlBytesShownNeverSent)
{
    const struct {
        std::string text;
        const char* shown;
    } cases[] = {
        {"in.txt", "'in.txt'"},
        {"", "''"},
        {"a\tb\nc\rd", "'a\\tb\\nc\\rd'"},
        {"\x1B[2J", "'\\x1B[2J'"},
        {std::string("a\0b", 3), "'a\\x00b'"},
        {"\x7F\x1F", "'\\x7F\\x1F'"},
        {"caf\xC3\xA9 \x80", "'caf\xC3\xA9 \x80'"},
        {"it's", "'it's'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quotedText(c.text), c.shown);
        EXPECT_EQ("'" + escapedText(c.text) + "'", c.shown);
    }
}

}  // namespace
