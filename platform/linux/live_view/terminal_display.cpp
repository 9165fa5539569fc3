#include "platform/linux/live_view/terminal_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/linux/live_view/terminal_guard.h"

void TerminalDisplay::start(int fd, GlyphSet glyphs)
{
    fd_ = fd;
    frame_.useGlyphs(glyphs);
    takeTerminalScreen(fd_);
    measure();
}

// Learns the terminal's size and starts its picture afresh: cleared, with
// either the cells to come or one line saying why they cannot be shown.
void TerminalDisplay::measure()
{
    winsize size{};
    // A terminal that does not say its size is taken to be big enough.
    const bool known = ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 && size.ws_row != 0;
    const int columns = known ? size.ws_col : screenColumns;
    const int rows = known ? size.ws_row : TerminalFrame::statusRow + 1;
    tooSmall_ = columns < screenColumns || rows < screenRows;
    statusFits_ = rows > TerminalFrame::statusRow;

    // Whatever was left of the last frame is dropped; CAN ends a sequence
    // it may have cut in half.
    pending_.clear();
    pendingSent_ = 0;
    frame_.forget();
    pending_ += "\x18\x1b[0m\x1b[2J\x1b[H";
    if (tooSmall_) {
        // The sizes first where the whole sentence does not fit.
        char line[128];
        int length = std::snprintf(line, sizeof line, "an 80x25 terminal is needed; this one is %dx%d",
                                   columns, rows);
        if (length > columns) {
            length = std::snprintf(line, sizeof line, "80x25 needed, %dx%d here", columns, rows);
        }
        pending_.append(line, static_cast<std::size_t>(std::min(length, columns)));
    }
}

// True once everything pending has gone to the terminal.
bool TerminalDisplay::flushPending()
{
    while (pendingSent_ < pending_.size()) {
        const ssize_t n = write(fd_, pending_.data() + pendingSent_, pending_.size() - pendingSent_);
        if (n > 0) {
            pendingSent_ += static_cast<std::size_t>(n);
            bytesSent_ += static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return false;
        } else {
            broken_ = true;
            return false;
        }
    }
    pending_.clear();
    pendingSent_ = 0;
    return true;
}

void TerminalDisplay::refresh(const std::uint16_t* cells, std::string_view status, bool repaint)
{
    if (fd_ < 0 || broken_) {
        return;
    }
    if (repaint) {
        measure();
    }
    if (!flushPending()) {
        ++framesDropped_;
        return;
    }
    if (tooSmall_) {
        return;
    }
    frame_.draw(cells, statusFits_ ? status : std::string_view{}, pending_);
    if (!pending_.empty()) {
        ++framesSent_;
        flushPending();
    }
}
