#include <charconv>
#include <cstdint>

#include "console/text_console.h"
#include "platform/baremetal/boot/base_option.h"
#include "platform/baremetal/boot/multiboot_info.h"
#include "platform/baremetal/calls/boot_files.h"
#include "platform/baremetal/cpu/interrupts.h"
#include "platform/baremetal/cpu/paging.h"
#include "platform/baremetal/cpu/processor.h"
#include "platform/baremetal/devices/framebuffer_console.h"
#include "platform/baremetal/devices/pc_clock.h"
#include "platform/baremetal/devices/system_tick.h"
#include "platform/baremetal/end/program_end.h"
#include "platform/baremetal/memory/program_memory.h"
#include "platform/baremetal/memory/program_stack.h"
#include "platform/bench_program.h"
#include "platform/board_offset.h"

// The bare PC's start-up: what the loader handed over is taken, the
// processor set up, and the program started as Linux starts a static
// program. Until the C library has started, nothing here may call it (its
// string functions are chosen at its start), so copies are by hand.

namespace {

// What a multiboot (version 1) loader leaves in %eax.
constexpr std::uint32_t multibootLoaderMagic = 0x2BADB002;

// The command line (a physical address) is there when flags bit 2 is set;
// the memory sizes when bit 0 is.
constexpr std::uint32_t commandLineValid = 1 << 2;
constexpr std::uint32_t memorySizesValid = 1 << 0;
constexpr std::uintptr_t upperMemoryStart = 0x100000;
// Where the loader tells nothing, the least a bench PC has.
constexpr std::uintptr_t assumedMemoryTop = 16 * 1024 * 1024;

// The whole boot line is copied, as long as Linux's own on a PC may be and
// more; a longer one is refused whole rather than cut, which could lose a
// base= at its end. Words are at least one character and a space, so every
// word of a line that fits has its slot.
constexpr std::uint32_t longestCommandLine = 4095;
constexpr std::uint32_t mostWords = (longestCommandLine + 1) / 2;
static_assert(longestCommandLine == 4095, "say the new length in the refusal");

char commandLine[longestCommandLine + 1];
char* arguments[mostWords + 1];

void say(const char* text)
{
    std::uint32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    std::uint32_t written = 0;
    writeConsole(text, length, &written);
}

// GRUB's "multiboot /boot/NAME.elf ARGS..." gives "/boot/NAME.elf ARGS...":
// argv[0] is the image's path. Words are split on spaces, without quoting.
// Returns -1 after saying on the console that the line is too long.
int splitCommandLine(const MultibootInfo* info)
{
    if (info == nullptr || (info->flags & commandLineValid) == 0 || info->commandLine == 0) {
        arguments[0] = const_cast<char*>(benchProgram.name);
        return 1;
    }
    const auto* line = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(info->commandLine));
    std::uint32_t length = 0;
    for (; line[length] != '\0'; ++length) {
        if (length == longestCommandLine) {
            say(benchProgram.name);
            say(": the boot line is longer than 4095 characters; the program does not start\r\n");
            return -1;
        }
        commandLine[length] = line[length];
    }
    commandLine[length] = '\0';
    int count = 0;
    for (char* at = commandLine; *at != '\0';) {
        if (*at == ' ') {
            *at++ = '\0';
            continue;
        }
        arguments[count++] = at;
        while (*at != '\0' && *at != ' ') {
            ++at;
        }
    }
    if (count == 0) {
        arguments[count++] = const_cast<char*>(benchProgram.name);
    }
    arguments[count] = nullptr;
    return count;
}

std::uintptr_t memoryTop(const MultibootInfo* info)
{
    if (info == nullptr || (info->flags & memorySizesValid) == 0) {
        return assumedMemoryTop;
    }
    return upperMemoryStart + std::uintptr_t{info->memoryUpper} * 1024;
}

// A board away from the default base is named in the run's first line, so
// the screen says which board the run drives; at 0x300 the program's own
// output stands alone.
void sayBoardBase()
{
    const std::uint16_t base = chosenBoardBase();
    if (base == boardBase::standard) {
        return;
    }
    char hex[8] = "0x";
    char* end = std::to_chars(hex + 2, hex + sizeof hex - 1, base, 16).ptr;
    *end = '\0';
    for (char* digit = hex + 2; digit != end; ++digit) {
        if (*digit >= 'a') {
            *digit = static_cast<char>(*digit - 'a' + 'A');  // as GRUB's menu spells it
        }
    }
    writeConsoleText(benchProgram.name);
    writeConsoleText(": the board at ");
    writeConsoleText(hex);
    writeConsoleText("\n");
}

// The loader's framebuffer, which lies outside the memory: an empty range
// where there is none.
std::uint64_t framebufferStart(const MultibootInfo* info)
{
    if (info == nullptr || (info->flags & multibootFramebufferInfo) == 0) {
        return 0;
    }
    return info->framebufferAddress;
}

std::uint64_t framebufferEnd(const MultibootInfo* info)
{
    if (info == nullptr || (info->flags & multibootFramebufferInfo) == 0) {
        return 0;
    }
    return info->framebufferAddress + std::uint64_t{info->framebufferPitch} * info->framebufferHeight;
}

// A page the program gave back is absent until handed out again.
void changeProgramPages(std::uintptr_t from, std::uintptr_t to, bool usable)
{
    setPageAccess(from, to, usable ? PageAccess::readWrite : PageAccess::unmapped);
}

}  // namespace

// The image's last byte, from the linker.
extern "C" char _end[];
extern "C" [[noreturn]] void enterLibrary(void* stack);

// Called from _start with a stack and a cleared .bss.
extern "C" [[noreturn]] void startProgram(std::uint32_t loaderMagic, const MultibootInfo* loaderInfo)
{
    if (loaderMagic != multibootLoaderMagic) {
        // Something other than a multiboot loader jumped here: say so once on
        // the console (the screen, else COM1) and stop, rather than run on a
        // machine set up in an unknown way.
        writeConsoleText(benchProgram.name);
        writeConsoleText(": not started by a multiboot loader; boot it with GRUB's multiboot command\n");
        haltForever();
    }
    startPcClock();
    // Copied before anything else runs: the loader's information lies in
    // memory the program does not own.
    takeLoaderVideo(loaderInfo);
    int argc = splitCommandLine(loaderInfo);
    if (argc >= 0) {
        argc = takeBaseOption(argc, arguments);
    }
    if (argc < 0) {
        haltForever();
    }
    sayBoardBase();
    takeBootFiles(loaderInfo);
    const auto imageEnd = reinterpret_cast<std::uintptr_t>(_end);
    takeMemory(bootFilesEnd() > imageEnd ? bootFilesEnd() : imageEnd, memoryTop(loaderInfo));
    setUpProcessor();
    // The loader may have put a file past the memory it reports.
    const std::uint64_t mapped = bootFilesEnd() > memoryTop(loaderInfo) ? bootFilesEnd() : memoryTop(loaderInfo);
    if (!startPaging(mapped, framebufferStart(loaderInfo), framebufferEnd(loaderInfo))) {
        say(benchProgram.name);
        say(": the image is too large for its page tables; the program does not start\r\n");
        haltForever();
    }
    watchMemory(changeProgramPages);
    protectDescriptorTable();
    setUpInterruptTable();
    startIdleTick();
    enterLibrary(buildProgramStack(argc, arguments));
}
