#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>

// A strict, ordered stand-in for the two port operations. A test states
// every access it expects; any extra, missing, reordered or different access
// fails with what was expected and what came. Tests that also watch standard
// output can expect console bytes in the same sequence.
struct PortAccess {
    enum class Kind { write, read, console };
    Kind kind;
    std::uint16_t address;  // unused for console bytes
    std::uint8_t value;     // written, returned, or shown

    std::string describe() const;
    bool operator==(const PortAccess&) const = default;
};

// Thrown at the first access after the last expected one when a test asked
// for it: how a test stops code that never returns.
struct EndOfRun {};

class PortRecorder {
public:
    void expectWrite(std::uint16_t address, std::uint8_t value);
    void expectRead(std::uint16_t address, std::uint8_t result);
    void expectConsole(std::uint8_t byte);

    // Once every expected access has happened, the next one throws EndOfRun
    // instead of failing.
    void endRunWhenDone() { endRunWhenDone_ = true; }

    // Fails the test for every expected access that never came.
    void verify();
    void reset();

    // Called by the port operations and by a recording stream.
    void onWrite(std::uint16_t address, std::int32_t value);
    std::int32_t onRead(std::uint16_t address);
    void onConsole(std::uint8_t byte);

    int unexpected() const { return unexpected_; }

private:
    const PortAccess* next(const PortAccess& came);

    std::deque<PortAccess> expected_;
    PortAccess current_{};
    bool endRunWhenDone_ = false;
    int unexpected_ = 0;
};

// The recorder the port operations of a test binary report to.
PortRecorder& portRecorder();

// A test that starts with no expectations and fails on any left unmet.
class RecordedPortsTest : public testing::Test {
protected:
    void SetUp() override { portRecorder().reset(); }
    void TearDown() override { portRecorder().verify(); }
    PortRecorder& ports = portRecorder();
};
