#include "platform/baremetal/memory/program_stack.h"

#include <elf.h>
#include <sys/auxv.h>

#include <iterator>

#include "platform/x86/time_stamp.h"

// The ELF header the linker places at the start of the image.
extern "C" const Elf32_Ehdr __ehdr_start;

namespace {

constexpr std::uint32_t pageSize = 4096;
constexpr std::uint32_t clockTicks = 100;
constexpr int randomBytes = 16;

// The guard lies right under the stack, in one object so that the linker
// keeps them in that order; paging leaves the guard's pages out.
struct alignas(4096) StackArea {
    char guard[stackGuardSize];
    char stack[programStackSize];
};
StackArea stackArea;

std::uint64_t stirred = 0;

// xorshift64*, stirred with the time-stamp counter at each call.
std::uint64_t nextRandom()
{
    stirred ^= readTsc() + 0x9E3779B97F4A7C15;
    stirred ^= stirred >> 12;
    stirred ^= stirred << 25;
    stirred ^= stirred >> 27;
    return stirred * 0x2545F4914F6CDD1D;
}

}  // namespace

void fillRandom(char* buffer, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        buffer[i] = static_cast<char>(nextRandom() >> 56);
    }
}

void* buildProgramStack(int argc, char** argv)
{
    char* const top = stackArea.stack + programStackSize;
    char* const random = top - randomBytes;
    fillRandom(random, randomBytes);
    const auto phdr = reinterpret_cast<std::uintptr_t>(&__ehdr_start) + __ehdr_start.e_phoff;
    const Elf32_auxv_t auxiliary[] = {
        {AT_PHDR, {phdr}},
        {AT_PHENT, {sizeof(Elf32_Phdr)}},
        {AT_PHNUM, {__ehdr_start.e_phnum}},
        {AT_PAGESZ, {pageSize}},
        {AT_ENTRY, {__ehdr_start.e_entry}},
        {AT_UID, {0}},
        {AT_EUID, {0}},
        {AT_GID, {0}},
        {AT_EGID, {0}},
        {AT_SECURE, {0}},
        {AT_CLKTCK, {clockTicks}},
        {AT_RANDOM, {reinterpret_cast<std::uintptr_t>(random)}},
        {AT_EXECFN, {reinterpret_cast<std::uintptr_t>(argv[0])}},
        {AT_NULL, {0}},
    };
    // Each entry is two words: type and value.
    constexpr std::size_t auxiliaryWords = std::size(auxiliary) * 2;
    // argc, argv[0..argc-1], NULL, an empty environment's NULL, the vector.
    const std::size_t words = 1 + argc + 1 + 1 + auxiliaryWords;
    auto* start = reinterpret_cast<std::uint32_t*>(
        (reinterpret_cast<std::uintptr_t>(random) - words * sizeof(std::uint32_t)) & ~std::uintptr_t{15});
    std::uint32_t* at = start;
    *at++ = static_cast<std::uint32_t>(argc);
    for (int i = 0; i < argc; ++i) {
        *at++ = reinterpret_cast<std::uintptr_t>(argv[i]);
    }
    *at++ = 0;
    *at++ = 0;
    const auto* from = reinterpret_cast<const std::uint32_t*>(auxiliary);
    for (std::size_t i = 0; i < auxiliaryWords; ++i) {
        *at++ = from[i];
    }
    return start;
}

std::uintptr_t stackGuardStart()
{
    return reinterpret_cast<std::uintptr_t>(stackArea.guard);
}

std::uintptr_t stackBottom()
{
    return reinterpret_cast<std::uintptr_t>(stackArea.stack);
}
