#include "platform/baremetal/calls/program_threads.h"

#include <asm/ldt.h>
#include <linux/sched.h>
#include <sys/syscall.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include "platform/baremetal/calls/futex_waiters.h"
#include "platform/baremetal/calls/program_pointers.h"
#include "platform/baremetal/calls/signals.h"
#include "platform/baremetal/cpu/processor.h"
#include "platform/baremetal/devices/pc_clock.h"
#include "platform/baremetal/devices/stop_key.h"
#include "platform/baremetal/devices/system_tick.h"
#include "platform/baremetal/end/program_end.h"
#include "platform/runtime.h"

namespace {

constexpr long processId = 1;
constexpr int mostThreads = 64;
// Linux's own tick is 4 ms to 10 ms; a thread that never waits gives the
// processor up this often.
constexpr std::uint32_t tickHertz = 100;
// What one step of a lone thread's wait is handed at most, well within the
// clock's arithmetic.
constexpr std::uint64_t longestStep = std::uint64_t{1} << 32;

// What glibc's pthread_create asks for: one memory, files and signal
// handlers, a thread of the same process.
constexpr std::uint32_t threadFlags = CLONE_VM | CLONE_THREAD | CLONE_SIGHAND;

enum class State : std::uint8_t { unused, ready, waiting, ended };

struct Thread {
    // The x87 and SSE registers, saved when another thread takes the
    // processor (fxsave wants 16-byte alignment).
    alignas(16) std::uint8_t floatingPoint[512] = {};
    long id = 0;
    State state = State::unused;
    // Where its stack stood when it last gave the processor up.
    std::uint32_t stackPointer = 0;
    ThreadSegments segments{};
    std::uint64_t blockedSignals = 0;
    std::uint32_t* clearedId = nullptr;
    // While waiting in a call: until when, for what, and whether Ctrl-C
    // ended the wait.
    std::uint64_t waitUntil = UINT64_MAX;
    const volatile bool* woken = nullptr;
    bool interrupted = false;
    // Calls it is in (a signal handler run at a call's end may make more).
    std::int32_t callDepth = 0;
};

// Ready before the C library's start-up asks (set_tid_address), which runs
// before any constructor would.
constinit Thread threads[mostThreads];
constinit Thread* running = nullptr;
long nextId = processId + 1;
bool hasFxsave = false;

extern "C" void switchStacks(std::uint32_t* save, std::uint32_t next);
extern "C" void startClonedThread();

// switchStacks saves the callee-saved registers and the flags on the
// stack it leaves and takes them from the one it enters. A new thread's
// stack first returns into startClonedThread, which leaves the clone call
// with 0 in %eax, as the kernel's child returns.
asm(R"(
    .text
    .globl switchStacks, startClonedThread
switchStacks:
    mov 4(%esp), %eax
    mov 8(%esp), %edx
    pushfl
    push %ebp
    push %ebx
    push %esi
    push %edi
    mov %esp, (%eax)
    mov %edx, %esp
    pop %edi
    pop %esi
    pop %ebx
    pop %ebp
    popfl
    ret
startClonedThread:
    xor %eax, %eax
    add $8, %esp
    pop %ebx
    pop %ecx
    pop %edx
    pop %esi
    pop %edi
    pop %ebp
    iret
)");

// The frame systemCallEntry (interrupts.cpp) leaves on the stack, from the
// pointer it hands answerSystemCall to the flags iret takes back.
struct CallFrame {
    std::uint32_t framePointer;
    SystemCallFrame registers;
    std::uint32_t instruction;
    std::uint32_t codeSegment;
    std::uint32_t flags;
};

// What switchStacks pops, lowest first.
struct SwitchFrame {
    std::uint32_t edi, esi, ebx, ebp, flags;
    void (*resume)();
};

constexpr std::uint32_t interruptsOff = 0x2;
constexpr std::uint32_t interruptFlag = 1u << 9;

std::uint32_t interruptsOffSaved()
{
    std::uint32_t flags = 0;
    asm volatile("pushfl; pop %0; cli" : "=r"(flags) : : "memory");
    return flags;
}

void restoreInterrupts(std::uint32_t flags)
{
    asm volatile("push %0; popfl" : : "r"(flags) : "memory", "cc");
}

Thread& firstThread()
{
    Thread& first = threads[0];
    if (first.state == State::unused) {
        first.id = processId;
        first.state = State::ready;
        first.callDepth = 1;
        running = &first;
        std::uint32_t cr4 = 0;
        asm volatile("mov %%cr4, %0" : "=r"(cr4));
        hasFxsave = (cr4 & (1u << 9)) != 0;
    }
    return first;
}

bool alone()
{
    return running == nullptr || nextId == processId + 1 ||
           [] {
               int living = 0;
               for (const Thread& thread : threads) {
                   living += thread.state == State::ready || thread.state == State::waiting ? 1 : 0;
               }
               return living <= 1;
           }();
}

bool canRun(const Thread& thread, std::uint64_t now)
{
    if (thread.state == State::ready) {
        return true;
    }
    return thread.state == State::waiting &&
           (thread.interrupted || (thread.woken != nullptr && *thread.woken) || now >= thread.waitUntil);
}

// The next thread after the running one, round the table, that can run;
// nullptr when none but perhaps the running one can.
Thread* nextToRun()
{
    const std::uint64_t now = elapsedMicroseconds();
    const auto at = running - threads;
    for (int step = 1; step < mostThreads; ++step) {
        Thread& thread = threads[(at + step) % mostThreads];
        if (canRun(thread, now)) {
            return &thread;
        }
    }
    return nullptr;
}

void saveFloatingPoint(Thread& thread)
{
    if (hasFxsave) {
        asm volatile("fxsave %0" : "=m"(thread.floatingPoint));
    } else {
        asm volatile("fnsave %0; fwait" : "=m"(thread.floatingPoint));
    }
}

void loadFloatingPoint(const Thread& thread)
{
    if (hasFxsave) {
        asm volatile("fxrstor %0" : : "m"(thread.floatingPoint));
    } else {
        asm volatile("frstor %0" : : "m"(thread.floatingPoint));
    }
}

// Gives the processor to `next`, with its registers, its thread segment
// and its signal mask; returns when a switch comes back. Interrupts off.
void switchTo(Thread& next)
{
    Thread& from = *running;
    if (&next == &from) {
        return;
    }
    saveFloatingPoint(from);
    from.segments = threadSegments();
    from.blockedSignals = blockedSignals();
    loadFloatingPoint(next);
    useThreadSegments(next.segments);
    setBlockedSignals(next.blockedSignals);
    running = &next;
    switchStacks(&from.stackPointer, next.stackPointer);
}

// The tick, outside calls: the next thread that can run takes over.
void preempt()
{
    if (running == nullptr || running->callDepth > 0) {
        return;
    }
    if (Thread* next = nextToRun()) {
        switchTo(*next);
    }
}

// Ctrl-C while threads wait: SIGINT pending, and the wait of the running
// thread, else of the first that waits, ended, as the kernel picks one
// thread of the process for SIGINT.
void interruptAWait()
{
    sendSignal(SIGINT);
    if (running->state == State::waiting) {
        running->interrupted = true;
        return;
    }
    for (Thread& thread : threads) {
        if (thread.state == State::waiting) {
            thread.interrupted = true;
            return;
        }
    }
}

// Nobody can run: the time passes to the first wait's end, in short
// steps so that Ctrl-C and the tick are seen.
void idle()
{
    std::uint64_t earliest = UINT64_MAX;
    for (const Thread& thread : threads) {
        if (thread.state == State::waiting && thread.waitUntil < earliest) {
            earliest = thread.waitUntil;
        }
    }
    const std::uint64_t now = elapsedMicroseconds();
    const std::uint64_t step = earliest == UINT64_MAX ? 1000 : earliest > now ? earliest - now : 0;
    if (!idleInCall(step < 1000 ? step : 1000)) {
        interruptAWait();
    }
}

// The running thread gives the processor up until it can run again.
void giveUp()
{
    const std::uint32_t flags = interruptsOffSaved();
    for (;;) {
        const std::uint64_t now = elapsedMicroseconds();
        if (running->state != State::ended && canRun(*running, now)) {
            break;
        }
        if (Thread* next = nextToRun()) {
            switchTo(*next);
            continue;
        }
        restoreInterrupts(flags);
        idle();
        interruptsOffSaved();
    }
    restoreInterrupts(flags);
}

// A thread's id written for the program (0 when it ends); false where the
// program may not write it (set_tid_address and clone keep any pointer).
bool writeId(std::uint32_t* place, std::uint32_t id)
{
    if (!programMayWrite(place, sizeof *place)) {
        return false;
    }
    *place = id;
    return true;
}

// clone as pthread_create asks: the new thread leaves the call on
// `stack`, its registers otherwise the caller's, 0 in %eax.
long cloneThread(const SystemCallFrame& call)
{
    const std::uint32_t flags = call.a;
    if ((flags & threadFlags) != threadFlags || (flags & (CLONE_VFORK | CLONE_PARENT)) != 0 || call.b == 0) {
        // A new process, which the bare PC cannot give, as when a limit on
        // processes is reached.
        return -EAGAIN;
    }
    firstThread();
    Thread* child = nullptr;
    for (Thread& thread : threads) {
        if (thread.state == State::unused || thread.state == State::ended) {
            child = &thread;
            break;
        }
    }
    if (child == nullptr) {
        return -EAGAIN;
    }
    // The new thread's first frames go under its stack, which must be the
    // program's to write.
    constexpr std::uint32_t startFrames = sizeof(CallFrame) + sizeof(SwitchFrame);
    if (call.b < startFrames || !programMayWrite(reinterpret_cast<void*>(call.b - startFrames), startFrames)) {
        return -EFAULT;
    }
    if ((flags & CLONE_SETTLS) != 0 && !programMayWrite(reinterpret_cast<user_desc*>(call.d), sizeof(user_desc))) {
        return -EFAULT;
    }
    const ThreadSegments own = threadSegments();
    if ((flags & CLONE_SETTLS) != 0) {
        if (const int error = setThreadArea(reinterpret_cast<user_desc*>(call.d)); error != 0) {
            useThreadSegments(own);
            return error;
        }
    }
    child->segments = threadSegments();
    useThreadSegments(own);

    // The call's frame, copied under the new stack: the child leaves the
    // call from it with the stack pointer at `stack`.
    // Both threads leave it with interrupts on, which the program may
    // never have had (only a screen's painting turns them on): the tick
    // must reach them.
    auto* frame = reinterpret_cast<CallFrame*>(reinterpret_cast<std::uintptr_t>(&call) - 4);
    frame->flags |= interruptFlag;
    auto* childFrame = reinterpret_cast<CallFrame*>(call.b - sizeof(CallFrame));
    *childFrame = *frame;
    auto* resume = reinterpret_cast<SwitchFrame*>(childFrame) - 1;
    *resume = {0, 0, 0, 0, interruptsOff, startClonedThread};

    child->id = nextId++;
    child->stackPointer = reinterpret_cast<std::uintptr_t>(resume);
    child->blockedSignals = blockedSignals();
    child->clearedId = (flags & CLONE_CHILD_CLEARTID) != 0 ? reinterpret_cast<std::uint32_t*>(call.e) : nullptr;
    child->waitUntil = UINT64_MAX;
    child->woken = nullptr;
    child->interrupted = false;
    child->callDepth = 0;
    saveFloatingPoint(*child);
    // The ids go where the program may write, else nowhere, as the
    // kernel ignores a failed write of them.
    if ((flags & CLONE_PARENT_SETTID) != 0) {
        writeId(reinterpret_cast<std::uint32_t*>(call.c), static_cast<std::uint32_t>(child->id));
    }
    if ((flags & CLONE_CHILD_SETTID) != 0) {
        writeId(reinterpret_cast<std::uint32_t*>(call.e), static_cast<std::uint32_t>(child->id));
    }
    child->state = State::ready;
    switchOnTick(tickHertz, preempt);
    return child->id;
}

// One thread's end: its id cleared and its joiner woken, as the kernel
// does for CLONE_CHILD_CLEARTID; the last thread's end is the program's.
[[noreturn]] void endThread(int status)
{
    firstThread();
    if (running->clearedId != nullptr && writeId(running->clearedId, 0)) {
        wakeFutex(running->clearedId, 1);
    }
    running->state = State::ended;
    bool othersLive = false;
    for (const Thread& thread : threads) {
        othersLive = othersLive || thread.state == State::ready || thread.state == State::waiting;
    }
    if (othersLive) {
        giveUp();
    }
    // Nothing switches back to an ended thread.
    endProgram(status);
}

}  // namespace

long runningThread()
{
    return running != nullptr ? running->id : processId;
}

bool threadLives(long id)
{
    if (running == nullptr) {
        return id == processId;
    }
    for (const Thread& thread : threads) {
        if (thread.id == id && (thread.state == State::ready || thread.state == State::waiting)) {
            return true;
        }
    }
    return false;
}

void enterCall()
{
    if (running != nullptr) {
        ++running->callDepth;
    }
}

void leaveCall()
{
    if (running != nullptr) {
        --running->callDepth;
    }
}

WaitEnd waitInCall(std::uint64_t until, const volatile bool* woken)
{
    for (;;) {
        if (woken != nullptr && *woken) {
            return WaitEnd::woken;
        }
        if (elapsedMicroseconds() >= until) {
            return WaitEnd::timedOut;
        }
        if (alone()) {
            const std::uint64_t left = until - elapsedMicroseconds();
            // Slices within the clock's arithmetic; the end is checked above.
            if (!idleInCall(left < longestStep ? left : longestStep)) {
                sendSignal(SIGINT);
                return WaitEnd::interrupted;
            }
            continue;
        }
        running->state = State::waiting;
        running->waitUntil = until;
        running->woken = woken;
        running->interrupted = false;
        if (stopKeyTyped()) {
            interruptAWait();
        }
        giveUp();
        running->state = State::ready;
        running->waitUntil = UINT64_MAX;
        running->woken = nullptr;
        if (running->interrupted) {
            running->interrupted = false;
            return WaitEnd::interrupted;
        }
    }
}

namespace {

long signalThread(long thread, int signal)
{
    if (thread <= 0) {
        return -EINVAL;
    }
    return threadLives(thread) ? sendThreadSignal(signal) : -ESRCH;
}

}  // namespace

bool answerThreadCall(const SystemCallFrame& call, long& result)
{
    switch (call.number) {
    case SYS_clone:
        result = cloneThread(call);
        return true;
    case SYS_clone3:
        // glibc then asks with clone.
        result = -ENOSYS;
        return true;
    case SYS_exit:
        endThread(static_cast<int>(call.a));
    case SYS_gettid:
        result = runningThread();
        return true;
    case SYS_tkill:
        result = signalThread(static_cast<std::int32_t>(call.a), static_cast<int>(call.b));
        return true;
    case SYS_tgkill:
        result = static_cast<std::int32_t>(call.a) == processId
                     ? signalThread(static_cast<std::int32_t>(call.b), static_cast<int>(call.c))
                     : -ESRCH;
        return true;
    case SYS_set_tid_address:
        firstThread();
        running->clearedId = reinterpret_cast<std::uint32_t*>(call.a);
        result = runningThread();
        return true;
    case SYS_set_robust_list:
        // The list is for a thread that ends holding a robust lock, which
        // nothing here marks: accepted, as a kernel does.
        result = call.b == 12 ? 0 : -EINVAL;
        return true;
    case SYS_sched_yield: {
        result = 0;
        if (!alone()) {
            const std::uint32_t flags = interruptsOffSaved();
            if (Thread* next = nextToRun()) {
                switchTo(*next);
            }
            restoreInterrupts(flags);
        }
        return true;
    }
    default:
        return false;
    }
}
