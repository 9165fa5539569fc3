#include "platform/baremetal/calls/signals.h"

#include <signal.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/baremetal/calls/program_pointers.h"
#include "platform/baremetal/end/program_end.h"
#include "platform/signal_status.h"

namespace {

constexpr long processId = 1;
constexpr int signalCount = 64;
// The kernel's sigset_t, which rt_sigaction and rt_sigprocmask insist on.
constexpr std::uint32_t kernelSetSize = 8;

using SignalSet = std::uint64_t;

// What rt_sigaction reads and writes on i386.
struct KernelAction {
    sighandler_t handler;
    unsigned long flags;
    void* restorer;
    SignalSet mask;
};

KernelAction actions[signalCount + 1];
SignalSet blocked = 0;
SignalSet pending = 0;
// si_code of each pending signal: kill's SI_USER or tkill's SI_TKILL.
int codes[signalCount + 1];

constexpr SignalSet bit(int signal)
{
    return SignalSet{1} << (signal - 1);
}

constexpr SignalSet unblockable = bit(SIGKILL) | bit(SIGSTOP);
constexpr SignalSet ignoredByDefault = bit(SIGCHLD) | bit(SIGURG) | bit(SIGWINCH) | bit(SIGCONT);
constexpr SignalSet stopping = bit(SIGSTOP) | bit(SIGTSTP) | bit(SIGTTIN) | bit(SIGTTOU);

bool valid(int signal)
{
    return signal >= 1 && signal <= signalCount;
}

long setAction(int signal, const KernelAction* action, KernelAction* old, std::uint32_t setSize)
{
    if (setSize != kernelSetSize || !valid(signal) || (action != nullptr && (bit(signal) & unblockable) != 0)) {
        return -EINVAL;
    }
    if ((action != nullptr && !programMayRead(action, sizeof *action)) ||
        (old != nullptr && !programMayWrite(old, sizeof *old))) {
        return -EFAULT;
    }
    if (old != nullptr) {
        *old = actions[signal];
    }
    if (action != nullptr) {
        actions[signal] = *action;
        actions[signal].mask &= ~unblockable;
    }
    return 0;
}

long setMask(int how, const SignalSet* set, SignalSet* old, std::uint32_t setSize)
{
    if (setSize != kernelSetSize) {
        return -EINVAL;
    }
    if ((set != nullptr && !programMayRead(set, sizeof *set)) || (old != nullptr && !programMayWrite(old, sizeof *old))) {
        return -EFAULT;
    }
    const SignalSet was = blocked;
    if (set != nullptr) {
        if (how == SIG_BLOCK) {
            blocked |= *set;
        } else if (how == SIG_UNBLOCK) {
            blocked &= ~*set;
        } else if (how == SIG_SETMASK) {
            blocked = *set;
        } else {
            return -EINVAL;
        }
        blocked &= ~unblockable;
    }
    if (old != nullptr) {
        *old = was;
    }
    return 0;
}

long send(int signal, int code)
{
    if (signal == 0) {
        return 0;
    }
    if (!valid(signal)) {
        return -EINVAL;
    }
    pending |= bit(signal);
    codes[signal] = code;
    return 0;
}

long sendToProcess(long pid, int signal)
{
    return pid == processId || pid == 0 || pid == -1 ? send(signal, SI_USER) : -ESRCH;
}

void deliver(int signal)
{
    KernelAction& action = actions[signal];
    if (action.handler == SIG_IGN) {
        return;
    }
    if (action.handler == SIG_DFL) {
        if ((bit(signal) & (ignoredByDefault | stopping)) == 0) {
            endProgram(signalExitStatus(signal));
        }
        return;
    }
    const KernelAction taken = action;
    if ((taken.flags & SA_RESETHAND) != 0) {
        action.handler = SIG_DFL;
    }
    const SignalSet was = blocked;
    blocked |= (taken.mask | ((taken.flags & SA_NODEFER) != 0 ? 0 : bit(signal))) & ~unblockable;
    if ((taken.flags & SA_SIGINFO) != 0) {
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        info.si_signo = signal;
        info.si_code = codes[signal];
        info.si_pid = processId;
        // Through void (*)(): the handler is one type in the kernel's record.
        reinterpret_cast<void (*)(int, siginfo_t*, void*)>(reinterpret_cast<void (*)()>(taken.handler))(
            signal, &info, nullptr);
    } else {
        reinterpret_cast<void (*)(int)>(taken.handler)(signal);
    }
    blocked = was;
}

}  // namespace

bool answerSignalCall(const SystemCallFrame& call, long& result)
{
    switch (call.number) {
    case SYS_rt_sigaction:
        result = setAction(static_cast<int>(call.a), reinterpret_cast<const KernelAction*>(call.b),
                           reinterpret_cast<KernelAction*>(call.c), call.d);
        return true;
    case SYS_rt_sigprocmask:
        result = setMask(static_cast<int>(call.a), reinterpret_cast<const SignalSet*>(call.b),
                         reinterpret_cast<SignalSet*>(call.c), call.d);
        return true;
    case SYS_rt_sigpending:
        if (call.b != kernelSetSize) {
            result = -EINVAL;
        } else if (!programMayWrite(reinterpret_cast<SignalSet*>(call.a), sizeof(SignalSet))) {
            result = -EFAULT;
        } else {
            *reinterpret_cast<SignalSet*>(call.a) = pending & blocked;
            result = 0;
        }
        return true;
    case SYS_kill:
        result = sendToProcess(static_cast<std::int32_t>(call.a), static_cast<int>(call.b));
        return true;
    default:
        return false;
    }
}

std::uint64_t blockedSignals()
{
    return blocked;
}

void setBlockedSignals(std::uint64_t mask)
{
    blocked = mask;
}

void sendSignal(int signal)
{
    send(signal, SI_KERNEL);
}

long sendThreadSignal(int signal)
{
    return send(signal, SI_TKILL);
}

void deliverPendingSignals()
{
    while ((pending & ~blocked) != 0) {
        const int signal = __builtin_ctzll(pending & ~blocked) + 1;
        pending &= ~bit(signal);
        deliver(signal);
    }
}
