#include <cstdint>
#include <iostream>

#include "console/text_console.h"
#include "platform/baremetal/base_option.h"
#include "platform/baremetal/framebuffer_console.h"
#include "platform/baremetal/multiboot_info.h"
#include "platform/baremetal/pc_clock.h"
#include "platform/baremetal/stop_key.h"
#include "platform/bench_program.h"

namespace {

// What a multiboot (version 1) loader leaves in %eax.
constexpr std::uint32_t multibootLoaderMagic = 0x2BADB002;

// The command line (a physical address) is there when flags bit 2 is set.
constexpr std::uint32_t commandLineValid = 1 << 2;

constexpr int maxArguments = 32;

using GlobalConstructor = void (*)();

[[noreturn]] void haltForever()
{
    for (;;) {
        asm volatile("cli; hlt");
    }
}

// Where Ctrl-C in a wait returns to, while the program runs: GCC's own
// non-local jump, which needs no C library.
void* stopPoint[5];
bool stopPointSet = false;

constexpr int stoppedStatus = 128 + 2;  // as a run ended by SIGINT

char commandLine[256];
char* arguments[maxArguments + 1];
char* noEnvironment[] = {nullptr};

// GRUB's "multiboot /boot/NAME.elf ARGS..." gives "/boot/NAME.elf ARGS...":
// argv[0] is the image's path. Words are split on spaces, without quoting;
// a line too long for the copy is cut.
int splitCommandLine(const MultibootInfo* info)
{
    if (info == nullptr || (info->flags & commandLineValid) == 0 || info->commandLine == 0) {
        arguments[0] = const_cast<char*>(benchProgram.name);
        return 1;
    }
    const auto* line = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(info->commandLine));
    std::uint32_t length = 0;
    while (line[length] != '\0' && length < sizeof commandLine - 1) {
        commandLine[length] = line[length];
        ++length;
    }
    commandLine[length] = '\0';
    int count = 0;
    for (char* at = commandLine; *at != '\0' && count < maxArguments;) {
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

}  // namespace

// Bounds of the constructor table, from the linker script.
extern "C" GlobalConstructor __init_array_start[];
extern "C" GlobalConstructor __init_array_end[];

// A program that ends halts the machine, so the destructors of globals
// that the compiler registers here are never needed.
extern "C" int __cxa_atexit(void (*)(void*), void*, void*)
{
    return 0;
}
extern "C" {
void* __dso_handle = nullptr;
}

void stopProgramRun()
{
    if (stopPointSet) {
        __builtin_longjmp(stopPoint, 1);
    }
}

// Called from _start with a stack and a cleared .bss.
extern "C" [[noreturn]] void startProgram(std::uint32_t loaderMagic, const MultibootInfo* loaderInfo)
{
    if (loaderMagic != multibootLoaderMagic) {
        // Something other than a multiboot loader jumped here: say so once on
        // the console (the screen, else COM1) and stop, rather than run on a
        // machine set up in an unknown way.
        static constexpr char message[] = ": not started by a multiboot loader; boot it with GRUB's multiboot command\r\n";
        std::uint32_t written = 0;
        std::uint32_t nameLength = 0;
        while (benchProgram.name[nameLength] != '\0') {
            ++nameLength;
        }
        writeConsole(benchProgram.name, nameLength, &written);
        writeConsole(message, sizeof message - 1, &written);
        haltForever();
    }
    startPcClock();
    // Copied before anything else runs: the loader's information lies in
    // memory the program does not own.
    int argc = splitCommandLine(loaderInfo);
    takeLoaderVideo(loaderInfo);
    argc = takeBaseOption(argc, arguments);
    if (argc < 0) {
        haltForever();
    }

    for (GlobalConstructor* constructor = __init_array_start; constructor != __init_array_end; ++constructor) {
        (*constructor)();
    }

    int status = 0;
    for (;;) {
        if (__builtin_setjmp(stopPoint) == 0) {
            stopPointSet = true;
            status = enterBenchProgram(argc, arguments, noEnvironment);
            break;
        }
        std::cout << "^C" << std::endl;
        if (!benchProgram.terminalLines) {
            status = stoppedStatus;
            break;
        }
        // A program that talks in lines starts again, at its prompt.
    }
    stopPointSet = false;
    std::cout << benchProgram.name << ": exit status " << status << std::endl;
    haltForever();
}
