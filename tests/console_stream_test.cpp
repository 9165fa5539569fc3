#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "platform/console_stream.h"

namespace {

std::vector<std::string> calls;  // one entry per writeConsole call

TEST(ConsoleStream, UnbufferedTextModeOneCallPerByte)
{
    std::streambuf* saved = std::cout.rdbuf();
    bindStandardOutput(false);
    std::cout << "START:" << std::endl;
    EXPECT_EQ(calls, (std::vector<std::string>{"S", "T", "A", "R", "T", ":", "\r\n"}));

    // Nothing waits for a flush, and 0xFF is a byte like any other.
    calls.clear();
    std::cout << static_cast<char>(0xFF);
    ASSERT_EQ(calls.size(), 1u);
    std::cout << static_cast<char>(0x0D) << static_cast<char>(0x1A) << static_cast<char>(0x00);
    EXPECT_EQ(calls, (std::vector<std::string>{"\xff", "\r", "\x1a", std::string(1, '\0')}));
    EXPECT_TRUE(std::cout.good());
    std::cout.rdbuf(saved);
}

}  // namespace

bool writeConsole(const char* buffer, std::uint32_t count, std::uint32_t* written)
{
    *written = count;
    calls.emplace_back(buffer, count);
    return true;
}
