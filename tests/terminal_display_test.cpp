/*
 * Drives the live view's terminal display, terminal guard and keyboard through a real
 * pseudo-terminal, and checks what reaches the far side by replaying those bytes into a VtScreen
 * model. PseudoTerminal owns the pty. The display and the guard write to a non-blocking descriptor
 * on the terminal side, typed keys go in at the master, and output is read back there. Each
 * fixture test starts from blank cells, and restoreTerminal() runs on the way out, so a test that
 * stops early still gives the terminal back. Every test follows the same order: start, refresh,
 * drain into the model, then compare.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>

#include "console/text_console.h"
#include "platform/linux/live_view/cp437.h"
#include "platform/linux/live_view/live_keyboard.h"
#include "platform/linux/live_view/terminal_display.h"
#include "platform/linux/live_view/terminal_guard.h"
#include "tests/support/vt_screen.h"

namespace {

// A pseudo-terminal: the display draws on its terminal side, the test reads
// what arrives at the other side, as a terminal emulator would.
class PseudoTerminal {
public:
    PseudoTerminal(int columns, int rows)
    {
        // The size is set when the pty is created, so the display sees these columns and rows from
        // its very first refresh.
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&master_, &terminal_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        // With a non-blocking master, drain() returns whatever is queued instead of waiting for
        // more.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        // A second descriptor on the terminal side, write-only and non-blocking: once the output
        // queue is full, writes through it fail with EAGAIN instead of waiting. The slow-terminal
        // and stalled-guard tests depend on this. O_NOCTTY keeps it from becoming the test's
        // controlling terminal.
        drawing_ = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        // Any of the three may still be -1 if openpty failed; those are skipped.
        for (int fd : {drawing_, terminal_, master_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    void resize(int columns, int rows)
    {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        // Only sets the pty's new size; the tests raise SIGWINCH themselves afterwards.
        ioctl(master_, TIOCSWINSZ, &size);
    }

    // Everything the terminal side has sent so far.
    std::string drain()
    {
        std::string got;
        char buffer[4096];
        // Stops as soon as read returns 0 or -1; on the non-blocking master an empty queue gives
        // -1 with EAGAIN, so this never waits.
        for (;;) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                return got;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // Typed keys arrive at the terminal side after a short trip.
    void type(std::string_view keys) { EXPECT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

    // The display and the guard write to drawingFd; terminalFd is the descriptor whose termios
    // modes the keyboard and the guard change and read.
    int drawingFd() const { return drawing_; }
    int terminalFd() const { return terminal_; }

private:
    int master_ = -1;
    int terminal_ = -1;
    int drawing_ = -1;
};

class TerminalDisplayTest : public ::testing::Test {
protected:
    TerminalDisplayTest()
    {
        for (auto& cell : cells) {
            cell = blankCell;
        }
    }
    // Runs even after an ASSERT ends a test, so nothing the display took stays held for the next
    // test.
    ~TerminalDisplayTest() override { restoreTerminal(); }

    void fill(char glyph)
    {
        for (auto& cell : cells) {
            // Casting the char through uint8_t first keeps a byte such as 0xDB from sign-extending
            // into the attribute byte.
            cell = static_cast<std::uint16_t>(cellAttribute | static_cast<std::uint8_t>(glyph));
        }
    }

    void expectShown(const VtScreen& screen)
    {
        for (int i = 0; i < screenCells; ++i) {
            // Cell 1999 is row 24, column 79. Only the glyph is compared, taken from the cell's
            // low byte. ASSERT stops at the first wrong cell rather than reporting up to 2000.
            ASSERT_EQ(screen.glyphAt(i / screenColumns, i % screenColumns),
                      cp437Glyph(static_cast<std::uint8_t>(cells[i])))
                << "cell " << i;
        }
    }

    std::uint16_t cells[screenCells];
    TerminalDisplay display;
};

TEST_F(TerminalDisplayTest, TakesTheAlternateScreenAndGivesItBack)
{
    // 26 rows: 25 for the cells plus one for the status line, which lands on row 25 counting from
    // 0.
    PseudoTerminal pty(80, 26);
    VtScreen screen(80, 26);
    display.start(pty.drawingFd());
    display.refresh(cells, "status", false);
    screen.feed(pty.drain());
    EXPECT_TRUE(screen.alternateScreen());
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_EQ(screen.rowText(25).substr(0, 6), "status");

    restoreTerminal();
    screen.feed(pty.drain());
    EXPECT_FALSE(screen.alternateScreen());
    EXPECT_TRUE(screen.cursorVisible());
}

// Nobody reads the terminal: refresh never waits, frames are dropped; once
// the terminal reads again, it is brought up to the cells as they are then.
TEST_F(TerminalDisplayTest, SlowTerminalDropsFramesAndCatchesUpLater)
{
    PseudoTerminal pty(80, 26);
    VtScreen screen(80, 26);
    display.start(pty.drawingFd());
    // Nothing drains the pty in this loop, so its queue fills; because the drawing descriptor is
    // non-blocking, refresh cannot wait and has to drop frames.
    for (int frame = 0; frame < 300; ++frame) {
        fill(static_cast<char>('A' + frame % 26));
        display.refresh(cells, "", false);
    }
    EXPECT_GT(display.framesDropped(), 0u);
    EXPECT_LT(display.framesSent(), 300u);

    fill('#');
    // The last cell differs from the '#' fill, so the bottom-right corner is checked as well.
    cells[1999] = cellAttribute | 0xDB;
    // Each round empties the queue and refreshes again, so the display can finish what it had
    // pending and then send the cells as they are now.
    for (int attempt = 0; attempt < 100; ++attempt) {
        screen.feed(pty.drain());
        display.refresh(cells, "", false);
    }
    screen.feed(pty.drain());
    expectShown(screen);
}

TEST_F(TerminalDisplayTest, SmallTerminalGetsOneLineAndAResizeRepaints)
{
    PseudoTerminal pty(60, 20);
    // The model is 80x26 whatever the pty's size, so rowText always pads to 80 columns.
    VtScreen screen(80, 26);
    fill('x');
    display.start(pty.drawingFd());
    display.refresh(cells, "status", false);
    screen.feed(pty.drain());
    // The sentence is 46 characters long, so 34 spaces fill the model's 80 columns.
    EXPECT_EQ(screen.rowText(0), "an 80x25 terminal is needed; this one is 60x20" + std::string(34, ' '));
    EXPECT_EQ(screen.rowText(1), std::string(80, ' '));
    // While the terminal is too small, no frame of cells counts as sent.
    EXPECT_EQ(display.framesSent(), 0u);

    // Exactly 80x25: the cells, no room for the status line.
    pty.resize(80, 25);
    // The test raises the signal itself, and what takeRepaintRequest() returns is passed to
    // refresh, so this refresh works with the new size.
    std::raise(SIGWINCH);
    display.refresh(cells, "status", takeRepaintRequest());
    screen.feed(pty.drain());
    expectShown(screen);
    // 25 rows leave no room for the status line, so row 25 of the model stays blank.
    EXPECT_EQ(screen.rowText(25), std::string(80, ' '));

    pty.resize(100, 30);
    std::raise(SIGWINCH);
    display.refresh(cells, "status", takeRepaintRequest());
    screen.feed(pty.drain());
    expectShown(screen);
    EXPECT_EQ(screen.rowText(25).substr(0, 6), "status");
}

// Narrower than the sentence: the sizes come first, cut to the width there is.
TEST_F(TerminalDisplayTest, NarrowTerminalGetsTheSizesFirst)
{
    struct Case {
        int columns;
        int rows;
        const char* line;
    };
    // At 46 columns the 46-character sentence fits whole. At 45 the 24-character short form is
    // used instead. At 10 columns that short form is cut to its first 10 characters.
    const Case cases[] = {
        {46, 20, "an 80x25 terminal is needed; this one is 46x20"},
        {45, 20, "80x25 needed, 45x20 here"},
        {40, 10, "80x25 needed, 40x10 here"},
        {10, 10, "80x25 need"},
    };
    for (const Case& c : cases) {
        PseudoTerminal pty(c.columns, c.rows);
        VtScreen screen(80, 26);
        // Each case gets a fresh display on its own pty; restoreTerminal() at the end of the
        // iteration runs before that pty closes.
        TerminalDisplay narrow;
        narrow.start(pty.drawingFd());
        narrow.refresh(cells, "status", false);
        screen.feed(pty.drain());
        EXPECT_EQ(screen.rowText(0), c.line + std::string(80 - std::string(c.line).size(), ' ')) << c.columns;
        restoreTerminal();
    }
}

// A terminal that stopped reading, its output queue full: the modes are
// back at once, and the screen's sequence still arrives whole when the
// terminal reads again more than a second later.
TEST(TerminalGuard, AStalledTerminalGetsItsModesAtOnceAndItsScreenWhenItReadsAgain)
{
    PseudoTerminal pty(80, 26);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.terminalFd(), &before), 0);
    termios raw = before;
    raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ICANON));
    // Raw here means echo and canonical input off; the guard receives both the modes to put back
    // and the modes to set.
    takeTerminalMode(pty.terminalFd(), before, raw);
    takeTerminalScreen(pty.drawingFd());
    const std::string filler(4096, 'x');
    // Writes 4096 bytes at a time until a write fails; the EAGAIN checked below shows that the
    // queue filled, not that the write failed for some other reason.
    while (write(pty.drawingFd(), filler.data(), filler.size()) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);

    termios whileStalled{};
    std::string arrived;
    // The reader stays away for 1.5 s, so restoreTerminal() on this thread meets a full queue.
    // Only after that does the reader read the modes and drain until "\x1b[?1049l" has arrived,
    // trying at most 500 times, 10 ms apart.
    std::thread reader([&] {
        poll(nullptr, 0, 1500);
        tcgetattr(pty.terminalFd(), &whileStalled);
        for (int attempt = 0; attempt < 500 && arrived.find("\x1b[?1049l") == std::string::npos; ++attempt) {
            arrived += pty.drain();
            poll(nullptr, 0, 10);
        }
    });
    restoreTerminal();
    reader.join();

    // The modes were read before anything was drained, so they must have been restored without
    // waiting for the queued output to go.
    EXPECT_EQ(whileStalled.c_lflag, before.c_lflag) << "the modes wait for no output";
    // CAN comes first, so a sequence cut short in the queue cannot swallow what follows. Then
    // colours are reset, line wrap is turned back on, the cursor is shown and the alternate screen
    // is left. All of this must be the last thing that arrived.
    const std::string leave = "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
    ASSERT_GE(arrived.size(), leave.size());
    EXPECT_EQ(arrived.substr(arrived.size() - leave.size()), leave);
}

TEST(LiveKeyboard, ReadsEachKeyByteWithoutEchoAndPutsTheModeBack)
{
    PseudoTerminal pty(80, 26);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.terminalFd(), &before), 0);

    LiveKeyboard keyboard;
    ASSERT_TRUE(keyboard.start(pty.terminalFd()));
    termios during{};
    tcgetattr(pty.terminalFd(), &during);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u) << "Ctrl-C must still stop the program";

    // Carriage return stays 0x0D; an arrow key is three bytes.
    const std::string typed = "Az\r\x1b[A\xff";
    pty.type(typed);
    std::string got;
    // Bytes take a short trip through the pty, so the loop polls up to 200 times, 10 ms apart,
    // until all seven typed bytes are in.
    for (int attempt = 0; attempt < 200 && got.size() < typed.size(); ++attempt) {
        keyboard.poll();
        while (const auto key = keyboard.nextKey()) {
            got += static_cast<char>(*key);
        }
        poll(nullptr, 0, 10);
    }
    EXPECT_EQ(got, typed);
    // With echo on, the typed bytes would have come back out at the master.
    EXPECT_EQ(pty.drain(), "") << "nothing echoed";

    restoreTerminal();
    termios after{};
    tcgetattr(pty.terminalFd(), &after);
    // The flags and VMIN read before start() must all be back after restoreTerminal().
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST(LiveKeyboard, KeepsKeysInOrderAcrossAFullQueue)
{
    PseudoTerminal pty(80, 26);
    LiveKeyboard keyboard;
    ASSERT_TRUE(keyboard.start(pty.terminalFd()));
    std::string typed;
    // 600 letters, a to z over and over, so a lost or reordered key shows up in the comparison.
    for (int i = 0; i < 600; ++i) {
        typed += static_cast<char>('a' + i % 26);
    }
    pty.type(typed);
    std::string got;
    // Up to 300 rounds, 5 ms apart, with at most 100 keys taken per round.
    for (int attempt = 0; attempt < 300 && got.size() < typed.size(); ++attempt) {
        keyboard.poll();
        // Fewer taken than the queue holds: it fills and wraps.
        for (int i = 0; i < 100; ++i) {
            if (const auto key = keyboard.nextKey()) {
                got += static_cast<char>(*key);
            }
        }
        poll(nullptr, 0, 5);
    }
    EXPECT_EQ(got, typed);
    restoreTerminal();
}

TEST(LiveKeyboard, RefusesSomethingThatIsNoTerminal)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    LiveKeyboard keyboard;
    // A pipe has no terminal modes to change, so start() must report failure.
    EXPECT_FALSE(keyboard.start(pipeFds[0]));
    close(pipeFds[0]);
    close(pipeFds[1]);
}

}  // namespace
