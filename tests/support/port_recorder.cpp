#include "tests/support/port_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "board/ports.h"

std::string PortAccess::describe() const
{
    char text[40];
    switch (kind) {
    case Kind::write:
        std::snprintf(text, sizeof text, "write 0x%03X <- 0x%02X", address, value);
        break;
    case Kind::read:
        std::snprintf(text, sizeof text, "read 0x%03X -> 0x%02X", address, value);
        break;
    case Kind::console:
        std::snprintf(text, sizeof text, "console 0x%02X", value);
        break;
    }
    return text;
}

void PortRecorder::expectWrite(std::uint16_t address, std::uint8_t value)
{
    expected_.push_back({PortAccess::Kind::write, address, value});
}

void PortRecorder::expectRead(std::uint16_t address, std::uint8_t result)
{
    expected_.push_back({PortAccess::Kind::read, address, result});
}

void PortRecorder::expectConsole(std::uint8_t byte)
{
    expected_.push_back({PortAccess::Kind::console, 0, byte});
}

void PortRecorder::verify()
{
    for (const PortAccess& missing : expected_) {
        ADD_FAILURE() << "expected " << missing.describe() << ", but it never came";
    }
    expected_.clear();
}

void PortRecorder::reset()
{
    expected_.clear();
    endRunWhenDone_ = false;
    unexpected_ = 0;
}

// Returns the matching expectation, or null after reporting the mismatch.
const PortAccess* PortRecorder::next(const PortAccess& came)
{
    if (expected_.empty()) {
        if (endRunWhenDone_) {
            throw EndOfRun{};
        }
        ++unexpected_;
        ADD_FAILURE() << "expected nothing more, came " << came.describe();
        return nullptr;
    }
    current_ = expected_.front();
    expected_.pop_front();
    // A read is matched on its address; its value is what the test supplies.
    const bool matches = current_.kind == came.kind && current_.address == came.address
                         && (came.kind == PortAccess::Kind::read || current_.value == came.value);
    if (!matches) {
        ++unexpected_;
        ADD_FAILURE() << "expected " << current_.describe() << ", came " << came.describe();
        return nullptr;
    }
    return &current_;
}

void PortRecorder::onWrite(std::uint16_t address, std::int32_t value)
{
    next({PortAccess::Kind::write, address, static_cast<std::uint8_t>(value)});
}

std::int32_t PortRecorder::onRead(std::uint16_t address)
{
    const PortAccess* match = next({PortAccess::Kind::read, address, 0});
    return match != nullptr ? match->value : 0xFF;
}

void PortRecorder::onConsole(std::uint8_t byte)
{
    next({PortAccess::Kind::console, 0, byte});
}

PortRecorder& portRecorder()
{
    static PortRecorder recorder;
    return recorder;
}

void writePortByte(std::uint16_t address, std::int32_t value)
{
    portRecorder().onWrite(address, value);
}

std::int32_t readPortByte(std::uint16_t address)
{
    return portRecorder().onRead(address);
}
