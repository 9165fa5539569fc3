#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/linux/panel/board_view.h"

// A switch flipped on a page: the group's lines in mask set to levels.
struct SwitchSet {
    int group;  // a SimBoard::Inputs
    std::uint8_t mask;
    std::uint8_t levels;
};

// What the program's thread and the server's threads share. The program's
// thread only ever tries the lock, so a page being served never holds up a
// pass; the server's threads hold it only to copy a view or add a switch.
struct PanelExchange {
    std::mutex mutex;
    std::condition_variable published;  // a new view, or stopping
    BoardView view;                    // under mutex
    std::uint64_t views = 0;           // under mutex: views published so far
    bool stopping = false;             // under mutex
    std::vector<SwitchSet> switches;   // under mutex: not yet applied
    std::atomic<bool> switchesWaiting{false};
    std::atomic<int> watchers{0};      // pages on the live channel
};
