#include <cstdint>

#include "app/echo_routine.h"
#include "console/text_console.h"

namespace {

// What a multiboot (version 1) loader leaves in %eax.
constexpr std::uint32_t multibootLoaderMagic = 0x2BADB002;

using GlobalConstructor = void (*)();

[[noreturn]] void haltForever()
{
    for (;;) {
        asm volatile("cli; hlt");
    }
}

}  // namespace

// Bounds of the constructor table, from the linker script.
extern "C" GlobalConstructor __init_array_start[];
extern "C" GlobalConstructor __init_array_end[];

// The program never ends, so the destructors of globals that the compiler
// registers here are never needed.
extern "C" int __cxa_atexit(void (*)(void*), void*, void*)
{
    return 0;
}
extern "C" {
void* __dso_handle = nullptr;
}

// Called from _start with a stack and a cleared .bss.
extern "C" [[noreturn]] void startProgram(std::uint32_t loaderMagic)
{
    if (loaderMagic != multibootLoaderMagic) {
        // Something other than a multiboot loader jumped here: say so once on
        // the console (the screen, else COM1) and stop, rather than run on a
        // machine set up in an unknown way.
        static constexpr char message[] = "echo-test: not started by a multiboot loader; boot it with GRUB's multiboot command\r\n";
        std::uint32_t written = 0;
        writeConsole(message, sizeof message - 1, &written);
        haltForever();
    }

    for (GlobalConstructor* constructor = __init_array_start; constructor != __init_array_end; ++constructor) {
        (*constructor)();
    }

    static char* noArguments[] = {nullptr};
    static char* noEnvironment[] = {nullptr};
    runEchoTest(0, noArguments, noEnvironment);
}
