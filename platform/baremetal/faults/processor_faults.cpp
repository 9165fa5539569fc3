#include "platform/baremetal/faults/processor_faults.h"

#include <csignal>

#include "console/console_host.h"
#include "console/text_console.h"
#include "platform/baremetal/cpu/paging.h"
#include "platform/baremetal/cpu/processor.h"
#include "platform/baremetal/end/program_end.h"
#include "platform/baremetal/memory/program_stack.h"
#include "platform/bench_program.h"
#include "platform/signal_status.h"
#include "text/number.h"

namespace {

// Each vector's name and the signal Linux sends for it; nullptr for the
// vectors the processor reserves.
struct Fault {
    const char* name;
    int signal;
};
constexpr Fault faults[] = {
    {"divide error", SIGFPE},  // division by zero, or a quotient too large
    {"debug trap", SIGTRAP},
    {"non-maskable interrupt", SIGBUS},  // a hardware error, a parity error
    {"breakpoint", SIGTRAP},
    {"overflow trap", SIGSEGV},
    {"bound range exceeded", SIGSEGV},
    {"illegal instruction", SIGILL},  // ud2, as __builtin_trap() compiles
    {"floating-point unit not available", SIGFPE},
    {"double fault", SIGSEGV},
    {"coprocessor segment overrun", SIGFPE},
    {"invalid task state segment", SIGSEGV},
    {"segment not present", SIGBUS},
    {"stack segment fault", SIGBUS},
    {"general protection fault", SIGSEGV},
    {"segmentation fault", SIGSEGV},  // a page fault: no page there, or a write to a read-only one
    {nullptr, SIGSEGV},
    {"floating-point error", SIGFPE},
    {"alignment check", SIGBUS},
    {"machine check", SIGBUS},
    {"SIMD floating-point error", SIGFPE},
    {"virtualization exception", SIGSEGV},
    {"control protection fault", SIGSEGV},
};
constexpr std::uint32_t divideError = 0;
constexpr std::uint32_t doubleFault = 8;
constexpr std::uint32_t pageFault = 14;
static_assert(faults[pageFault].signal == SIGSEGV && faults[divideError].signal == SIGFPE);

// A page fault's error code: the page was there (so the access broke its
// protection), and the access was a write.
constexpr std::uint32_t pageWasPresent = 1u << 0;
constexpr std::uint32_t accessWasWrite = 1u << 1;

bool ending = false;
bool alsoCom1 = false;

bool inStackGuard(std::uint32_t address)
{
    return address >= stackGuardStart() && address < stackBottom();
}

// The fault's line goes to the console and, when the console is the screen,
// to COM1 as well, for whoever watches the bench from afar.
void say(const char* text, const char* end = nullptr)
{
    for (const char* at = text; at != end && *at != '\0'; ++at) {
        writeConsoleText(*at);
        if (alsoCom1) {
            if (*at == '\n') {
                callHostChannel(hostChannel::putChar, '\r', 0);
            }
            callHostChannel(hostChannel::putChar, *at, 0);
        }
    }
}

// The registers where it happened, on COM1 alone, for whoever reads the
// bench's log: "NAME: EIP 0x... ESP 0x... EFLAGS 0x... CR2 0x... error 0x...".
void sayRegisters(std::uint32_t instruction, std::uint32_t stack, std::uint32_t flags, std::uint32_t faultAddress,
                  std::uint32_t errorCode)
{
    if (callHostChannel(hostChannel::probe, 0, 0) != hostChannel::attached) {
        return;
    }
    const auto send = [](const char* text, const char* end = nullptr) {
        for (const char* at = text; at != end && *at != '\0'; ++at) {
            callHostChannel(hostChannel::putChar, *at, 0);
        }
    };
    const struct {
        const char* name;
        std::uint32_t value;
    } registers[] = {{" EIP ", instruction}, {" ESP ", stack}, {" EFLAGS ", flags}, {" CR2 ", faultAddress},
                     {" error ", errorCode}};
    char number[2 + 8 + 1] = {};
    send(benchProgram.name);
    send(":");
    for (const auto& each : registers) {
        send(each.name);
        send(number, writeHex(number, each.value, 8));
    }
    send("\r\n");
}

[[noreturn]] void endFaulted(std::uint32_t vector, std::uint32_t errorCode, std::uint32_t instruction,
                             std::uint32_t stack, std::uint32_t flags, std::uint32_t faultAddress)
{
    // A fault while the line is being written leaves the line unfinished.
    if (ending) {
        haltForever();
    }
    ending = true;
    const bool paging = vector == pageFault || vector == doubleFault;
    const Fault fault = vector < std::size(faults) ? faults[vector] : Fault{nullptr, SIGSEGV};
    const char* name = fault.name;
    const char* detail = "";
    std::uint32_t address = instruction;
    if (paging && (inStackGuard(faultAddress) || inStackGuard(stack))) {
        name = "stack overflow";
        address = inStackGuard(faultAddress) ? faultAddress : stack;
    } else if (vector == pageFault) {
        address = faultAddress;
        if (address < nullRegion) {
            detail = " (null pointer)";
        } else if ((errorCode & (pageWasPresent | accessWasWrite)) == (pageWasPresent | accessWasWrite)) {
            detail = " (write to read-only memory)";
        }
    }
    if (consoleSink == ConsoleSink::automatic) {
        selectConsoleOutput(ConsoleSink::automatic);
    }
    alsoCom1 = consoleSink == ConsoleSink::screen && callHostChannel(hostChannel::probe, 0, 0) == hostChannel::attached;
    char number[2 + 8 + 1] = {};
    say(benchProgram.name);
    say(": ");
    if (name != nullptr) {
        say(name);
    } else {
        say("processor exception ");
        say(number, writeDecimal(number, vector));
    }
    say(" at ");
    say(number, writeHex(number, address, 8));
    say(detail);
    say("\n");
    sayRegisters(instruction, stack, flags, faultAddress, errorCode);
    endProgram(signalExitStatus(fault.signal));
}

}  // namespace

extern "C" void takeException(const ExceptionFrame* frame)
{
    std::uint32_t faultAddress = 0;
    asm volatile("mov %%cr2, %0" : "=r"(faultAddress));
    // At privilege level 0 the processor pushed no stack pointer: the
    // program's stack began right above the frame.
    const auto stack = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(frame + 1));
    endFaulted(frame->vector, frame->errorCode, frame->instruction, stack, frame->flags, faultAddress);
}

extern "C" void takeDoubleFault()
{
    // The switch marked the floating-point state as another task's; the
    // console's copies may use it.
    asm volatile("clts");
    std::uint32_t faultAddress = 0;
    asm volatile("mov %%cr2, %0" : "=r"(faultAddress));
    const InterruptedProgram program = interruptedProgram();
    endFaulted(doubleFault, 0, program.instruction, program.stackPointer, program.flags, faultAddress);
}
