#pragma once

#include <cstdint>

// The board's 8-bit digital register: writes drive eight output lines,
// reads return eight separate input lines, never the outputs.
class DigitalRegister {
public:
    void write(std::uint8_t value) { outputLines_ = value; }
    std::uint8_t read() const { return inputLines_; }

    void setInputLines(std::uint8_t lines) { inputLines_ = lines; }
    std::uint8_t outputLines() const { return outputLines_; }

private:
    std::uint8_t outputLines_ = 0;
    std::uint8_t inputLines_ = 0xFF;  // undriven TTL inputs read high
};
