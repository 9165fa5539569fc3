// /init of the initramfs that boots the program under a real kernel in QEMU.
// It hands the program the serial line as a raw terminal, runs it, reports
// how it ended and powers the machine off so that QEMU exits by itself.
//
// Arguments (what follows "--" on the kernel command line):
//   [--uid N [--keep-rawio]] PROGRAM [ARG...]
// --uid runs PROGRAM as user and group N, without any capability, or with
// CAP_SYS_RAWIO alone when --keep-rawio follows.
//
// On the serial line the program's bytes are framed exactly:
//   "=== run\n" <the program's output> "=== exit N\n" (or "=== signal N\n")

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/klog.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* serialLine = "/dev/ttyS0";
// klogctl action: set the level below which messages reach the console.
constexpr int setConsoleLogLevel = 8;
constexpr int emergenciesOnly = 1;

void say(const char* text)
{
    const std::size_t length = std::strlen(text);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = write(STDOUT_FILENO, text + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

[[noreturn]] void powerOff()
{
    // The tty still holds what the program wrote; let the UART send it.
    tcdrain(STDOUT_FILENO);
    sync();
    reboot(RB_POWER_OFF);
    say("=== power off failed\n");
    for (;;) {
        pause();
    }
}

[[noreturn]] void fail(const char* what)
{
    char line[160];
    std::snprintf(line, sizeof line, "=== init: %s: %s\n", what, std::strerror(errno));
    say(line);
    powerOff();
}

bool openSerialLine()
{
    mkdir("/dev", 0755);
    if (mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr) != 0 && errno != EBUSY) {
        return false;
    }
    const int fd = open(serialLine, O_RDWR | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    // Raw: the program's bytes reach the line unchanged (no LF to CR LF).
    termios mode{};
    if (tcgetattr(fd, &mode) == 0) {
        cfmakeraw(&mode);
        tcsetattr(fd, TCSANOW, &mode);
    }
    for (int stdFd = 0; stdFd <= 2; ++stdFd) {
        dup2(fd, stdFd);
    }
    if (fd > 2) {
        close(fd);
    }
    return true;
}

struct RunUser {
    bool drop = false;
    unsigned id = 0;
    bool keepRawIo = false;
};

// Keeps CAP_SYS_RAWIO, and nothing else, across the change of user and the
// exec that follows: permitted, effective, inheritable and ambient.
bool keepOnlyRawIo()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    auto& set = sets[CAP_TO_INDEX(CAP_SYS_RAWIO)];
    set.permitted = set.effective = set.inheritable = CAP_TO_MASK(CAP_SYS_RAWIO);
    return syscall(SYS_capset, &header, sets) == 0
           && prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_RAWIO, 0, 0) == 0;
}

[[noreturn]] void runAs(const RunUser& user, char** command)
{
    if (user.drop) {
        // Leaving uid 0 clears every capability unless told to keep them.
        if ((user.keepRawIo && prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) || setgroups(0, nullptr) != 0
            || setgid(user.id) != 0 || setuid(user.id) != 0) {
            std::perror("init: dropping to the unprivileged user");
            _exit(127);
        }
        if (user.keepRawIo && !keepOnlyRawIo()) {
            std::perror("init: keeping CAP_SYS_RAWIO");
            _exit(127);
        }
    }
    execv(command[0], command);
    std::perror("init: exec");
    _exit(127);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!openSerialLine()) {
        // No console to tell; the test sees the machine stop without output.
        reboot(RB_POWER_OFF);
        return 1;
    }
    int first = 1;
    RunUser user;
    if (first + 1 < argc && std::strcmp(argv[first], "--uid") == 0) {
        user.drop = true;
        user.id = static_cast<unsigned>(std::strtoul(argv[first + 1], nullptr, 10));
        first += 2;
        if (first < argc && std::strcmp(argv[first], "--keep-rawio") == 0) {
            user.keepRawIo = true;
            ++first;
        }
    }
    if (first >= argc) {
        errno = EINVAL;
        fail("no program named after -- on the kernel command line");
    }

    // Late kernel messages would land in the middle of the program's output.
    klogctl(setConsoleLogLevel, nullptr, emergenciesOnly);
    say("=== run\n");
    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        runAs(user, argv + first);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    char line[64];
    if (WIFEXITED(status)) {
        std::snprintf(line, sizeof line, "=== exit %d\n", WEXITSTATUS(status));
    } else {
        std::snprintf(line, sizeof line, "=== signal %d\n", WTERMSIG(status));
    }
    say(line);
    powerOff();
}
