#pragma once

#include <cstdint>
#include <optional>

// The simulated bench's keyboard: the bytes of the keys typed on a terminal,
// read without echo, without waiting for Enter and without waiting at all.
class LiveKeyboard {
public:
    // Puts the terminal behind fd into that mode (Ctrl-C and the other
    // signal keys still signal); terminal_guard puts the old mode back.
    // False when fd is no terminal.
    bool start(int fd);

    // Takes in whatever the terminal has received since the last call;
    // nothing while the program is in the background.
    void poll();

    // The next byte typed, oldest first.
    std::optional<std::uint8_t> nextKey();

private:
    static constexpr std::uint32_t queueSize = 256;

    int fd_ = -1;
    std::uint8_t queue_[queueSize] = {};
    std::uint32_t head_ = 0;  // next to hand out
    std::uint32_t tail_ = 0;  // next free; head_ == tail_ when empty
};
