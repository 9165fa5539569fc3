#include "platform/linux/live_view/terminal_guard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "platform/linux/host_clock/host_clock.h"
#include "platform/linux/live_view/signal_catch.h"

namespace {

volatile std::sig_atomic_t terminalRepaintWanted = 0;
// Set on every SIGCONT: after a stop we had no say in (SIGSTOP), the shell
// had the terminal meanwhile and put its own modes back.
volatile std::sig_atomic_t continuedSinceHeld = 0;

constexpr char enterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
// CAN first: it ends an escape sequence the last frame may have left half
// written.
constexpr char leaveScreen[] = "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// A terminal that has stopped reading gets this long to take the sequence
// that gives it its screen back.
constexpr long restoreBudgetMs = 3000;

int screenFd = -1;
volatile std::sig_atomic_t screenTaken = 0;

int modeFd = -1;
termios savedMode;
termios takenMode;
volatile std::sig_atomic_t modeTaken = 0;

bool handlersInstalled = false;

long nowMs()
{
    return static_cast<long>(monotonicNs() / 1000000);
}

// Blocking or not, the whole sequence goes out unless the terminal takes
// nothing for the budget's time.
void writeWithin(int fd, const char* bytes, std::size_t size, long budgetMs)
{
    const long deadline = nowMs() + budgetMs;
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        const long left = deadline - nowMs();
        if (left <= 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            return;
        }
        if (n < 0 && errno == EAGAIN) {
            pollfd wait{fd, POLLOUT, 0};
            poll(&wait, 1, static_cast<int>(left));
        }
    }
}

// The terminal is ours to use when job control has given it to this
// process group, or when it is no controlling terminal of ours at all.
bool inForeground(int fd)
{
    const pid_t group = tcgetpgrp(fd);
    return group < 0 || group == getpgrp();
}

// Puts back what is taken; what was asked for stays asked for.
void putBack()
{
    // In the background, SIGTTOU would stop the process here instead of
    // letting it put the terminal back.
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    if (modeTaken != 0) {
        modeTaken = 0;
        // Keys typed but never read would otherwise land in the shell. No
        // waiting for output to drain: the terminal may not be reading.
        tcsetattr(modeFd, TCSANOW, &savedMode);
        tcflush(modeFd, TCIFLUSH);
    }
    if (screenTaken != 0) {
        screenTaken = 0;
        writeWithin(screenFd, leaveScreen, sizeof leaveScreen - 1, restoreBudgetMs);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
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
    putBack();

    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, nullptr);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);

    // Continued, in the foreground (fg), in the background (bg), or only to
    // take a SIGTERM (kill %1): the terminal is taken again by holdTerminal
    // at the next frame, if the run goes on and has the foreground.
    struct sigaction again {};
    again.sa_handler = onSuspend;
    sigemptyset(&again.sa_mask);
    sigaction(SIGTSTP, &again, nullptr);
    errno = savedErrno;
}

void onResize(int)
{
    terminalRepaintWanted = 1;
}

void onContinue(int)
{
    continuedSinceHeld = 1;
}

// Every signal whose default action ends the process, beside the stop
// signals the program itself handles (SIGINT, SIGTERM, SIGHUP, SIGPIPE).
void catchFatalSignals()
{
    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&fatal.sa_mask);
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGQUIT, SIGTRAP, SIGSYS, SIGALRM,
                       SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGSTKFLT
                       SIGSTKFLT,
#endif
#ifdef SIGPWR
                       SIGPWR,
#endif
         }) {
        catchUnlessIgnored(signal, fatal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        catchUnlessIgnored(signal, fatal);
    }
}

void installHandlers()
{
    if (handlersInstalled) {
        return;
    }
    handlersInstalled = true;
    catchFatalSignals();

    struct sigaction suspend {};
    suspend.sa_handler = onSuspend;
    sigemptyset(&suspend.sa_mask);
    catchUnlessIgnored(SIGTSTP, suspend);

    struct sigaction resize {};
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    catchUnlessIgnored(SIGWINCH, resize);

    struct sigaction resume {};
    resume.sa_handler = onContinue;
    resume.sa_flags = SA_RESTART;
    sigemptyset(&resume.sa_mask);
    catchUnlessIgnored(SIGCONT, resume);

    std::atexit(restoreTerminal);
}

}  // namespace

void takeTerminalScreen(int fd)
{
    installHandlers();
    screenFd = fd;
    holdTerminal();
}

void takeTerminalMode(int fd, const termios& saved, const termios& mode)
{
    installHandlers();
    savedMode = saved;
    takenMode = mode;
    modeFd = fd;
    holdTerminal();
}

SuspendHeldOff::SuspendHeldOff()
{
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_BLOCK, &tstp, &before_);
}

SuspendHeldOff::~SuspendHeldOff()
{
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

bool holdTerminal()
{
    const SuspendHeldOff heldOff;
    if (screenFd < 0 && modeFd < 0) {
        return false;
    }
    if ((screenFd >= 0 && !inForeground(screenFd)) || (modeFd >= 0 && !inForeground(modeFd))) {
        return false;
    }
    // After a continue, what is still marked taken is taken anew: nothing
    // says it still is.
    const bool continued = continuedSinceHeld != 0;
    continuedSinceHeld = 0;
    if (screenFd >= 0 && (screenTaken == 0 || continued)) {
        writeWithin(screenFd, enterScreen, sizeof enterScreen - 1, restoreBudgetMs);
        screenTaken = 1;
        terminalRepaintWanted = 1;
    }
    if (modeFd >= 0 && (modeTaken == 0 || continued)) {
        tcsetattr(modeFd, TCSANOW, &takenMode);
        modeTaken = 1;
    }
    return true;
}

void restoreTerminal()
{
    putBack();
    screenFd = -1;
    modeFd = -1;
}

bool takeRepaintRequest()
{
    if (terminalRepaintWanted == 0) {
        return false;
    }
    terminalRepaintWanted = 0;
    return true;
}
