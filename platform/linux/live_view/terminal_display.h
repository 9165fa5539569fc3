#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/linux/live_view/terminal_frame.h"

// Shows the console's 80x25 cells live on a terminal, from the echo loop's
// own thread. Writes never wait: what the terminal cannot take now stays
// pending, and no new frame is made until it has gone, so a slow terminal
// sees fewer frames and the loop runs on at full speed.
class TerminalDisplay {
public:
    TerminalDisplay() { pending_.reserve(pendingReserve); }

    // Takes over the terminal behind fd, which must be non-blocking and is
    // not closed here: alternate screen, cursor hidden, restored on every
    // exit (terminal_guard). The glyphs go as the terminal's locale takes
    // them.
    void start(int fd, GlyphSet glyphs = GlyphSet::utf8);

    // One frame: the changed cells and the status line (shown only when the
    // terminal has a row for it), or as much of the last frame as the
    // terminal now takes. repaint: the terminal was resized or its picture
    // lost (takeRepaintRequest), so measure it and draw it all anew. The
    // caller keeps to the frame rate.
    void refresh(const std::uint16_t* cells, std::string_view status, bool repaint);

    std::uint64_t bytesSent() const { return bytesSent_; }
    std::uint64_t framesSent() const { return framesSent_; }
    std::uint64_t framesDropped() const { return framesDropped_; }

private:
    static constexpr std::size_t pendingReserve = 64 * 1024;

    void measure();
    bool flushPending();

    int fd_ = -1;
    bool broken_ = false;  // the terminal went away (hang-up); stop drawing
    bool tooSmall_ = false;
    bool statusFits_ = false;
    TerminalFrame frame_;
    std::string pending_;
    std::size_t pendingSent_ = 0;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t framesSent_ = 0;
    std::uint64_t framesDropped_ = 0;
};
