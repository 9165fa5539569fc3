#include "platform/linux/live_view/live_keyboard.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/live_view/terminal_guard.h"

bool LiveKeyboard::start(int fd)
{
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        return false;
    }
    termios keys = saved;
    // Every key as its byte: no echo, no line editing, no CR-to-LF, no
    // Ctrl-S/Ctrl-Q flow control, no Ctrl-V quoting. ISIG stays on.
    keys.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON | IEXTEN));
    keys.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON));
    // A read returns at once with what there is, possibly nothing.
    keys.c_cc[VMIN] = 0;
    keys.c_cc[VTIME] = 0;
    takeTerminalMode(fd, saved, keys);
    fd_ = fd;
    return true;
}

void LiveKeyboard::poll()
{
    // In the background a read would stop the program (SIGTTIN).
    const SuspendHeldOff heldOff;
    if (fd_ < 0 || !holdTerminal()) {
        return;
    }
    // Up to the end of the ring or up to the head, whichever comes first;
    // a full queue leaves the rest in the terminal for later.
    while (tail_ - head_ < queueSize) {
        const std::uint32_t at = tail_ % queueSize;
        const std::uint32_t room = std::min(queueSize - at, queueSize - (tail_ - head_));
        const ssize_t n = read(fd_, queue_ + at, room);
        if (n <= 0) {
            return;
        }
        tail_ += static_cast<std::uint32_t>(n);
    }
}

std::optional<std::uint8_t> LiveKeyboard::nextKey()
{
    if (head_ == tail_) {
        return std::nullopt;
    }
    return queue_[head_++ % queueSize];
}
