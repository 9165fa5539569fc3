#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

// A bench program for the tests of how a run ends when it faults: argv[1]
// names the fault it commits. Survived, it prints "ok" and returns 0, so a
// fault that went unnoticed shows. Every pointer and divisor comes through
// a volatile, so that the compiler cannot see the fault coming and put a
// trap of its own in its place.

namespace {

int* volatile nowhere = nullptr;
volatile int zero = 0;
volatile int dividend = 7;
volatile int deepest = -1;  // never reached

[[gnu::noinline]] int readNull()
{
    return *nowhere;
}

// A member far into a structure that is not there.
[[gnu::noinline]] int readNullMember()
{
    return nowhere[0x3000];
}

[[gnu::noinline]] int writeNull()
{
    nowhere[1] = 1;
    return 0;
}

[[gnu::noinline]] int divideByZero()
{
    return dividend / zero;
}

[[gnu::noinline]] int trap()
{
    __builtin_trap();
}

// Frames of a kilobyte each, without end.
[[gnu::noinline]] int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == deepest) {
        return 0;
    }
    return recurse(depth + 1) + frame[0];
}

template <std::size_t kib>
[[gnu::noinline]] int fillFrame()
{
    volatile char frame[kib * 1024];
    for (std::size_t i = 0; i < sizeof frame; i += 512) {
        frame[i] = 1;
    }
    return frame[0];
}

[[gnu::noinline]] int codeTarget()
{
    return 0;
}

[[gnu::noinline]] int writeCode()
{
    auto* volatile code = reinterpret_cast<volatile char*>(&codeTarget);
    *code = 0;
    return codeTarget();
}

// The processor's own tables, where it says they are (sidt, sgdt; Linux
// may refuse to say, which ends the program the same way): a write there
// must fault, or the next exception would find no gate.
struct [[gnu::packed]] TableRegister {
    unsigned short limit;
    volatile char* base;
};

[[gnu::noinline]] int writeInterruptTable()
{
    TableRegister table{};
    asm volatile("sidt %0" : "=m"(table));
    table.base[0] = 0;
    return 0;
}

[[gnu::noinline]] int writeDescriptorTable()
{
    TableRegister table{};
    asm volatile("sgdt %0" : "=m"(table));
    table.base[0] = 0;
    return 0;
}

// The page directory, where CR3 says it is; reading CR3 is a fault at
// Linux's user level.
[[gnu::noinline]] int writePageDirectory()
{
    unsigned long directory = 0;
    asm volatile("mov %%cr3, %0" : "=r"(directory));
    *reinterpret_cast<volatile char*>(directory) = 0;
    return 0;
}

// Above the null region, below the image: nothing of the program's.
[[gnu::noinline]] int writeLowMemory()
{
    *reinterpret_cast<volatile int*>(0x10000) = 1;
    return 0;
}

// Vectors that are not the program's to raise.
[[gnu::noinline]] int raise81()
{
    asm volatile("int $0x81");
    return 0;
}

[[gnu::noinline]] int raise30()
{
    asm volatile("int $0x30");
    return 0;
}

// A page of the program's own that it may no longer read.
[[gnu::noinline]] int readProtected()
{
    auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    page[0] = 1;
    mprotect(const_cast<char*>(page), 4096, PROT_NONE);
    return page[0];
}

[[gnu::noinline]] int readUnmapped()
{
    auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    page[0] = 1;
    munmap(const_cast<char*>(page), 4096);
    return page[0];
}

struct Fault {
    const char* name;
    int (*commit)();
};
constexpr Fault faults[] = {
    {"null-read", readNull},
    {"null-member", readNullMember},
    {"null-write", writeNull},
    {"divide", divideByZero},
    {"trap", trap},
    {"recursion", [] { return recurse(0); }},
    {"frame-700k", fillFrame<700>},
    {"frame-16m", fillFrame<16 * 1024>},
    {"code-write", writeCode},
    // The same fault in a second thread, named the same.
    {"thread-divide",
     [] {
         int result = 0;
         std::thread([&] { result = divideByZero(); }).join();
         return result;
     }},
    {"idt-write", writeInterruptTable},
    {"gdt-write", writeDescriptorTable},
    {"page-directory-write", writePageDirectory},
    {"low-write", writeLowMemory},
    {"int-81", raise81},
    {"int-30", raise30},
    {"protected-read", readProtected},
    {"unmapped-read", readUnmapped},
    {"abort", []() -> int { std::abort(); }},
    {"none", [] { return 0; }},
};

}  // namespace

int runFaultOnPurpose(int argc, char** argv, char**)
{
    for (const Fault& fault : faults) {
        if (argc == 2 && std::strcmp(argv[1], fault.name) == 0) {
            std::cout << fault.name << std::endl;
            const int result = fault.commit();
            std::cout << "ok " << result << std::endl;
            return 0;
        }
    }
    std::cout << "usage: fault-on-purpose null-read|null-member|null-write|divide|trap|recursion|frame-700k|frame-16m|"
                 "code-write|thread-divide|idt-write|gdt-write|page-directory-write|low-write|int-81|int-30|"
                 "protected-read|unmapped-read|abort|none"
              << std::endl;
    return 2;
}
