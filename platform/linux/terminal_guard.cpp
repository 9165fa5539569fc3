#include "platform/linux/terminal_guard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t terminalRepaintWanted = 0;

constexpr char enterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// CAN first: it ends an escape sequence the last frame may have left half
// written.
constexpr char leaveScreen[] = "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr int restoreTimeoutMs = 1000;

int screenFd = -1;
volatile std::sig_atomic_t screenTaken = 0;

int modeFd = -1;
termios savedMode;
termios takenMode;
volatile std::sig_atomic_t modeTaken = 0;

bool handlersInstalled = false;

// Blocking or not, the whole sequence goes out unless the terminal takes
// nothing for a second.
void writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd wait{fd, POLLOUT, 0};
            if (poll(&wait, 1, restoreTimeoutMs) <= 0) {
                return;
            }
        } else if (n < 0 && errno != EINTR) {
            return;
        }
    }
}

void enter()
{
    if (screenFd >= 0) {
        writeAll(screenFd, enterScreen, sizeof enterScreen - 1);
        screenTaken = 1;
    }
    if (modeFd >= 0) {
        tcsetattr(modeFd, TCSANOW, &takenMode);
        modeTaken = 1;
    }
}

void onFatalSignal(int signal)
{
    // The handler was installed to run once; the signal then does what it
    // would have done without us.
    restoreTerminal();
    raise(signal);
}

void onSuspend(int)
{
    const int savedErrno = errno;
    const bool wasTaken = screenTaken != 0 || modeTaken != 0;
    restoreTerminal();

    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, nullptr);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);

    // Continued (fg).
    struct sigaction again {};
    again.sa_handler = onSuspend;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    if (wasTaken) {
        enter();
        terminalRepaintWanted = 1;
    }
    errno = savedErrno;
}

void onResize(int)
{
    terminalRepaintWanted = 1;
}

void installHandlers()
{
    if (handlersInstalled) {
        return;
    }
    handlersInstalled = true;

    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&fatal.sa_mask);
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGQUIT}) {
        sigaction(signal, &fatal, nullptr);
    }

    struct sigaction suspend {};
    suspend.sa_handler = onSuspend;
    sigemptyset(&suspend.sa_mask);
    sigaction(SIGTSTP, &suspend, nullptr);

    struct sigaction resize {};
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);

    std::atexit(restoreTerminal);
}

}  // namespace

void takeTerminalScreen(int fd)
{
    installHandlers();
    screenFd = fd;
    writeAll(screenFd, enterScreen, sizeof enterScreen - 1);
    screenTaken = 1;
}

void takeTerminalMode(int fd, const termios& saved, const termios& mode)
{
    installHandlers();
    savedMode = saved;
    takenMode = mode;
    modeFd = fd;
    tcsetattr(modeFd, TCSANOW, &takenMode);
    modeTaken = 1;
}

void restoreTerminal()
{
    if (screenTaken != 0) {
        screenTaken = 0;
        writeAll(screenFd, leaveScreen, sizeof leaveScreen - 1);
    }
    if (modeTaken != 0) {
        modeTaken = 0;
        // Keys typed but never read would otherwise land in the shell. No
        // waiting for output to drain: the terminal may not be reading.
        tcsetattr(modeFd, TCSANOW, &savedMode);
        tcflush(modeFd, TCIFLUSH);
    }
}

bool takeRepaintRequest()
{
    if (terminalRepaintWanted == 0) {
        return false;
    }
    terminalRepaintWanted = 0;
    return true;
}
