// Random scripts through board-shell's check: every line parsed, every
// repeat paired, every wait added up, as before a run. The input is the
// script itself, an allocation of exactly its size, so AddressSanitizer
// stops any read past a line or a keyword. A print's text must lie within
// its line, and completion of each line offers only words of the table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "board/ports.h"
#include "platform/runtime.h"
#include "programs/board-shell/shell_completion.h"
#include "programs/board-shell/shell_script.h"

namespace {

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

void offered(const char* word, void*)
{
    std::size_t length = 0;
    while (word[length] != '\0') {
        ++length;
    }
    check(length > 0 && length < 24);
}

}  // namespace

// The check never reaches the board; a run would, and does not here.
void writePortByte(std::uint16_t, std::int32_t)
{
    std::abort();
}

std::int32_t readPortByte(std::uint16_t)
{
    std::abort();
}

void waitMicroseconds(std::uint64_t)
{
    std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // board-shell reads at most 64 KiB of script.
    if (size > 64 * 1024) {
        return 0;
    }
    const auto* text = reinterpret_cast<const char*>(data);
    std::ostringstream sink;
    checkScript(sink, "fuzz", text, size);
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && text[end] != '\n') {
            ++end;
        }
        Command command;
        TextLine error;
        if (parseLine(text + start, end - start, command, error)) {
            check(error.empty());
            check(command.text == nullptr
                  || (command.text >= text + start && command.text + command.textLength <= text + end));
        } else {
            check(!error.empty());
        }
        completeLine(text + start, end - start, offered, nullptr);
        start = end + 1;
    }
    return 0;
}
