#include <gtest/gtest.h>

#include <vector>

#include "board/counter_channel.h"
#include "tests/support/port_recorder.h"

namespace {

using CounterChannelTest = RecordedPortsTest;

TEST_F(CounterChannelTest, ConstructionWritesOneControlWord)
{
    struct Case {
        const char* name;
        std::int32_t channel, mode;
        std::int32_t word;        // before it is cut to a byte
        std::uint8_t written;
    } const cases[] = {
        {"channel 0, mode 2", 0, 2, 0x34, 0x34},
        {"channel 0, mode 3", 0, 3, 0x36, 0x36},
        {"channel 1, mode 3", 1, 3, 0x76, 0x76},
        {"channel 2, mode 0", 2, 0, 0xB0, 0xB0},
        {"channel 2, mode 5", 2, 5, 0xBA, 0xBA},
        {"mode 7 fills bits 3-1", 1, 7, 0x7E, 0x7E},
        {"channel 3 makes a read-back word", 3, 0, 0xF0, 0xF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(counterControlWord(c.channel, c.mode), c.word);
        ports.expectWrite(0x30B, c.written);
        const CounterChannel counter(c.channel, c.mode);
        EXPECT_EQ(counter.channel(), c.channel);
        ports.verify();
    }
}

TEST_F(CounterChannelTest, LoadWritesLowThenHighByte)
{
    ports.expectWrite(0x30B, 0xB4);
    ports.expectWrite(0x30A, 0x34);
    ports.expectWrite(0x30A, 0x02);
    ports.expectWrite(0x30A, 0x00);
    ports.expectWrite(0x30A, 0x00);
    CounterChannel counter(2, 2);
    counter.load(0x234);
    counter.load(0);
}

TEST_F(CounterChannelTest, ReadTakesLowThenHighWithoutALatch)
{
    ports.expectWrite(0x30B, 0x30);
    ports.expectRead(0x308, 0x78);
    ports.expectRead(0x308, 0x05);
    ports.expectRead(0x308, 0xFF);
    ports.expectRead(0x308, 0xFF);
    CounterChannel counter(0, 0);
    EXPECT_EQ(counter.read(), 0x578);
    EXPECT_EQ(counter.read(), 0xFFFF);
}

TEST_F(CounterChannelTest, ReadLatchedLatchesThisChannelFirst)
{
    ports.expectWrite(0x30B, 0x74);
    ports.expectWrite(0x30B, 0x40);  // counter latch, channel 1
    ports.expectRead(0x309, 0x34);
    ports.expectRead(0x309, 0x12);
    ports.expectWrite(0x30B, 0xB0);
    ports.expectWrite(0x30B, 0x80);  // counter latch, channel 2
    ports.expectRead(0x30A, 0x00);
    ports.expectRead(0x30A, 0x80);
    CounterChannel one(1, 2);
    EXPECT_EQ(one.readLatched(), 0x1234);
    CounterChannel two(2, 0);
    EXPECT_EQ(two.readLatched(), 0x8000);
}

TEST_F(CounterChannelTest, SelectMode0RewritesTheWordWithMode0)
{
    ports.expectWrite(0x30B, 0xB6);
    ports.expectWrite(0x30B, 0xB0);
    ports.expectWrite(0x30B, 0x36);
    ports.expectWrite(0x30B, 0x30);
    CounterChannel two(2, 3);
    two.selectMode0();
    CounterChannel zero(0, 3);
    zero.selectMode0();
}

TEST_F(CounterChannelTest, Channel3ReachesTheControlRegister)
{
    ports.expectWrite(0x30B, 0xF4);
    ports.expectWrite(0x30B, 0x34);
    ports.expectWrite(0x30B, 0x12);
    ports.expectRead(0x30B, 0xFF);
    ports.expectRead(0x30B, 0xFF);
    CounterChannel counter(3, 2);
    counter.load(0x1234);
    EXPECT_EQ(counter.read(), 0xFFFF);
}

TEST_F(CounterChannelTest, GoingOutOfScopeLeavesTheChannelAlone)
{
    ports.expectWrite(0x30B, 0x76);
    {
        CounterChannel counter(1, 3);
    }
}

// Read-back needs no object, so it writes no mode word: the status alone,
// or the status and then the count as the status's access bits say.
TEST_F(CounterChannelTest, ReadBackReadsTheCountAsTheStatusSays)
{
    struct Case {
        const char* name;
        std::int32_t channel;
        std::uint8_t status;
        std::vector<std::uint8_t> countBytes;
        std::uint16_t count;
    } const cases[] = {
        {"LSB then MSB, mode 2", 0, 0x34, {0x34, 0x12}, 0x1234},
        {"LSB only", 1, 0x50, {0x99}, 0x0099},
        {"MSB only, OUT high, null count", 2, 0xE0, {0x07}, 0x0700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto port = static_cast<std::uint16_t>(0x308 + c.channel);
        ports.expectWrite(0x30B, 0xC0 | (2 << c.channel));
        ports.expectRead(port, c.status);
        for (std::uint8_t byte : c.countBytes) {
            ports.expectRead(port, byte);
        }
        const CounterReadBack got = CounterChannel::readBack(c.channel);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.count, c.count);
        ports.expectWrite(0x30B, 0xE0 | (2 << c.channel));
        ports.expectRead(port, c.status);
        EXPECT_EQ(CounterChannel::readStatus(c.channel), c.status);
        ports.verify();
    }
}

TEST(CounterStatusTest, FieldsOfTheStatusByte)
{
    struct Case {
        std::uint8_t status;
        std::int32_t access, mode;
    } const cases[] = {
        {0x34, counterWord::accessLowThenHigh, 2}, {0x1A, counterWord::accessLowOnly, 5},
        {0xAC, counterWord::accessHighOnly, 2},  // mode 6 is 2
        {0xFF, counterWord::accessLowThenHigh, 3},  // mode 7 is 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << int{c.status});
        EXPECT_EQ(counterStatus::access(c.status), c.access);
        EXPECT_EQ(counterStatus::mode(c.status), c.mode);
    }
}

}  // namespace
