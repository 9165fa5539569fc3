#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/input_script.h"

namespace {

struct GoodScript {
    const char* name;
    const char* text;
    std::vector<ScriptStep> steps;
};

TEST(InputScript, GoodScripts)
{
    const GoodScript cases[] = {
        {"units", "0 0x00\n150us 0x41\n2ms 0x0A\n3s 255\n",
         {{0, 0x00}, {150000, 0x41}, {2000000, 0x0A}, {3000000000, 255}}},
        {"nanoseconds and hex case", "5ns 0XfF\n6ns 0x7e\n", {{5, 0xFF}, {6, 0x7E}}},
        {"comments, blanks, tabs, CR LF", "# stimulus\n\n  0\t0x30   # first\r\n\n10us 49\r\n",
         {{0, 0x30}, {10000, 49}}},
        {"first step after 0", "1ms 0x01\n", {{1000000, 0x01}}},
        {"the one grammar of times: decimals, a space before the unit", "1.5ms 1\n2 ms 2\n2.5\tms 3\n3 s 4\n",
         {{1500000, 1}, {2000000, 2}, {2500000, 3}, {3000000000, 4}}},
        {"the last nanosecond there is", "18446744073.709551615s 1\n", {{UINT64_MAX, 1}}},
        {"no newline at the end", "0 1\n1us 2", {{0, 1}, {1000, 2}}},
    };
    for (const GoodScript& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedScript parsed = parseInputScript(c.text, "in.txt");
        ASSERT_EQ(parsed.error, "");
        ASSERT_EQ(parsed.steps.size(), c.steps.size());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(parsed.steps[i].timeNs, c.steps[i].timeNs) << "step " << i;
            EXPECT_EQ(parsed.steps[i].value, c.steps[i].value) << "step " << i;
        }
    }
}

TEST(InputScript, BadScriptsNameTheFileAndLine)
{
    struct BadScript {
        const char* name;
        const char* text;
        const char* error;
    };
    const BadScript cases[] = {
        {"one field", "0 0x00\n# c\n10us\n", "in.txt:3: expected TIME VALUE, but the line has one word"},
        {"three fields", "1ms 1 2\n", "in.txt:1: expected TIME VALUE, but the line has 3 words"},
        {"four fields", "1 ms 1 2\n", "in.txt:1: expected TIME VALUE, but the line has 4 words"},
        {"a number then not a unit", "0 1 2\n", "in.txt:1: time '0 1' has no unit of ns, us, ms or s"},
        {"no unit", "0 0\n150 0x41\n", "in.txt:2: time '150' needs a unit (ns, us, ms or s)"},
        {"unknown unit", "2min 1\n", "in.txt:1: time '2min' has no unit of ns, us, ms or s"},
        {"finer than 1 ns", "1.5ns 1\n", "in.txt:1: time '1.5ns' is finer than 1 ns"},
        {"negative", "-1us 1\n", "in.txt:1: time '-1us' is not a time (such as 1.5ms, 500 us or 2 s)"},
        {"past the longest time", "18446744073.709551616s 1\n",
         "in.txt:1: time '18446744073.709551616s' is longer than 584 years, the longest time there is"},
        {"value too big", "0 256\n", "in.txt:1: value '256' is not a byte (0-255 or 0x00-0xFF)"},
        {"value not hex", "0 0x4G\n", "in.txt:1: value '0x4G' is not a byte (0-255 or 0x00-0xFF)"},
        {"bare 0x", "0 0x\n", "in.txt:1: value '0x' is not a byte (0-255 or 0x00-0xFF)"},
        {"same time", "1us 1\n1000 ns 2\n", "in.txt:2: time 1000 ns is not after the previous line's 1us"},
        {"going back", "0 1\n2ms 2\n\n1ms 3\n", "in.txt:4: time 1ms is not after the previous line's 2ms"},
        {"nothing", "# only a comment\n\n", "in.txt: no TIME VALUE line"},
        // Text from the file never drives the terminal.
        {"control characters escaped", "0 \x1B[?1049h\n", "in.txt:1: value '\\x1B[?1049h' is not a byte (0-255 or 0x00-0xFF)"},
    };
    for (const BadScript& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedScript parsed = parseInputScript(c.text, "in.txt");
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_TRUE(parsed.steps.empty());
    }
}

TEST(InputScript, UnreadableFileIsNamed)
{
    const ParsedScript parsed = loadInputScript("/no/such/script.txt");
    EXPECT_EQ(parsed.error, "/no/such/script.txt: cannot read: No such file or directory");
    EXPECT_EQ(loadInputScript("/no/such/a\tb\x1B").error, "/no/such/a\\tb\\x1B: cannot read: No such file or directory");
    EXPECT_EQ(parseInputScript("5us 1\n5us 2\n", "a\x1B").error, "a\\x1B:2: time 5us is not after the previous line's 5us");
    // A file that opens but cannot be read says why.
    EXPECT_EQ(loadInputScript("/").error, "/: cannot read: Is a directory");
}

// A GATE script's values are levels: 0 and 1 are taken, and anything else
// is refused as a level, on its line.
TEST(InputScript, LevelsAreZeroOrOne)
{
    const ParsedScript good = parseInputScript("0 1\n5us 0\n", "g.txt", scriptLevels);
    ASSERT_EQ(good.error, "");
    EXPECT_EQ(good.steps.size(), 2u);
    EXPECT_EQ(parseInputScript("0 1\n5us 2\n", "g.txt", scriptLevels).error,
              "g.txt:2: value '2' is not a GATE level, 0 or 1");
    EXPECT_EQ(parseInputScript("0 0x1FF\n", "g.txt", scriptLevels).error,
              "g.txt:1: value '0x1FF' is not a GATE level, 0 or 1");
}

}  // namespace
