#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "text/whole_file.h"

namespace {

// Read whole up to the limit and refused past it, whether the limit falls
// on the reader's chunks or inside one; a file that opens but cannot be
// read (a directory) and one that is not there say why.
TEST(WholeFile, ReadWholeUpToTheLimitAndRefusedPastIt)
{
    char dir[] = "/tmp/whole_file_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/script";
    const struct {
        std::size_t most;
        std::size_t size;
        bool read;
    } cases[] = {
        {8192, 0, true},     {8192, 8191, true},  {8192, 8192, true}, {8192, 8193, false},
        {5000, 5000, true},  {5000, 5001, false}, {5000, 20000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, at most " + std::to_string(c.most));
        std::string written;
        for (std::size_t i = 0; i < c.size; ++i) {
            written += static_cast<char>(i % 251);
        }
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(written.data(), 1, written.size(), out), written.size());
        ASSERT_EQ(std::fclose(out), 0);

        const WholeFile file = readWholeFile(path.c_str(), c.most);
        if (c.read) {
            EXPECT_EQ(file.error, nullptr);
            EXPECT_EQ(file.text, written);
        } else {
            EXPECT_STREQ(file.error, "too long");
            EXPECT_TRUE(file.tooLong);
            EXPECT_EQ(file.text, "");
        }
    }
    std::remove(path.c_str());

    const WholeFile directory = readWholeFile(dir, 8192);
    EXPECT_STREQ(directory.error, "Is a directory");
    EXPECT_FALSE(directory.tooLong);
    EXPECT_STREQ(readWholeFile("/no/such/script", 8192).error, "No such file or directory");
    rmdir(dir);
}

}  // namespace
