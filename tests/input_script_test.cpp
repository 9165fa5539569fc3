#include <gtest/gtest.h>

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
        {"one field", "0 0x00\n# c\n10us\n", "in.txt:3: expected TIME VALUE, found 1 fields"},
        {"three fields", "0 1 2\n", "in.txt:1: expected TIME VALUE, found 3 fields"},
        {"no unit", "0 0\n150 0x41\n", "in.txt:2: time '150' is not a whole number with a unit (ns, us, ms or s)"},
        {"unknown unit", "2min 1\n", "in.txt:1: time '2min' is not a whole number with a unit (ns, us, ms or s)"},
        {"fraction", "1.5ms 1\n", "in.txt:1: time '1.5ms' is not a whole number with a unit (ns, us, ms or s)"},
        {"negative", "-1us 1\n", "in.txt:1: time '-1us' is not a whole number with a unit (ns, us, ms or s)"},
        {"too long", "99999999999999999999s 1\n",
         "in.txt:1: time '99999999999999999999s' is not a whole number with a unit (ns, us, ms or s)"},
        {"value too big", "0 256\n", "in.txt:1: value '256' is not a byte (0-255 or 0x00-0xFF)"},
        {"value not hex", "0 0x4G\n", "in.txt:1: value '0x4G' is not a byte (0-255 or 0x00-0xFF)"},
        {"bare 0x", "0 0x\n", "in.txt:1: value '0x' is not a byte (0-255 or 0x00-0xFF)"},
        {"same time", "1us 1\n1000ns 2\n", "in.txt:2: time 1000ns is not after the previous line's 1us"},
        {"going back", "0 1\n2ms 2\n\n1ms 3\n", "in.txt:4: time 1ms is not after the previous line's 2ms"},
        {"nothing", "# only a comment\n\n", "in.txt: no TIME VALUE line"},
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
}

}  // namespace
