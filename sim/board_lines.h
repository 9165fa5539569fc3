#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Every line of the board at one moment, one bit each, in the order the
// waveform lists them: port A, B and C pins, the digital register's outputs
// and inputs, then the counter channels' OUT and GATE.
namespace boardLines {

inline constexpr int portAShift = 0;
inline constexpr int portBShift = 8;
inline constexpr int portCShift = 16;
inline constexpr int digitalOutShift = 24;
inline constexpr int digitalInShift = 32;
inline constexpr int counterOutShift = 40;
inline constexpr int counterGateShift = 43;
inline constexpr int count = 46;

// Wire names, indexed by bit.
extern const char* const names[count];

// A counter's CLK input is a pin a wire can reach, but no line of the
// waveform: it would hold the clock's every pulse.
inline constexpr int clockPinShift = count;
inline constexpr int pinCount = count + 3;

// A pin by the waveform's name, or clk0..clk2.
std::optional<int> pinNamed(std::string_view name);
const char* pinName(int pin);

// Pins that drive a wire (port lines when outputs, the digital outputs,
// the counters' OUT), and pins a wire can drive (port lines when inputs,
// the digital inputs, GATE and CLK).
bool pinDrives(int pin);
bool pinReceives(int pin);

}  // namespace boardLines

// Told about the board's lines whenever one of them changes, with the
// virtual time of the change; times never go back.
class LineObserver {
public:
    virtual ~LineObserver() = default;
    virtual void linesChanged(std::uint64_t timeNs, std::uint64_t lines) = 0;
};
