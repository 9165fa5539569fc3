#pragma once

#include <cstdint>

#include "programs/board-shell/shell_parser.h"
#include "programs/board-shell/shell_text.h"

// Which commands may run now, from which driver objects the shell holds: a
// channel is loaded only after its `ctr N mode` (read and latch without it go
// through read-back), port A/B/C only after a `ppi mode`. The session and
// the script check share this, so a script that would be refused halfway is
// refused whole before anything runs.
class CommandAdmission {
public:
    // True when the command may run; then the state is as after it. Else the
    // error says why, naming the command.
    bool admit(const Command& command, TextLine& error);

    // Whether `ctr N mode` made the channel's object.
    bool counterMade(std::uint8_t channel) const { return counterMode_[channel] != noMode; }

private:
    static constexpr std::int8_t noMode = -1;

    bool ppiMode_ = false;
    std::int8_t counterMode_[3] = {noMode, noMode, noMode};
};
