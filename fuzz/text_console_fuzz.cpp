// Random byte streams through the console onto a screen. The screen is an
// allocation of exactly 2000 cells, so AddressSanitizer stops any access
// outside it; after every byte the position must lie within 0..2000, and
// every cell written must carry the attribute of a written cell.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/console_host.h"
#include "console/text_console.h"

namespace {

std::uint16_t* const screen = new std::uint16_t[screenCells];

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

}  // namespace

std::uint16_t* queryTextScreen()
{
    return screen;
}

std::int32_t callHostChannel(std::int32_t, std::int32_t, std::int32_t)
{
    return 0;
}

// The first two bytes, when there are three or more, choose where the
// cursor starts (0..2000) on an already chosen screen; otherwise the run
// starts from power-up and the first byte makes the choice. The rest goes
// through writeConsole in pieces of the sizes standard output uses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (std::int32_t i = 0; i < screenCells; ++i) {
        screen[i] = blankCell;
    }
    consoleSink = ConsoleSink::automatic;
    screenAddress = nullptr;
    cursorPos = 0;
    if (size >= 3) {
        selectConsoleOutput(ConsoleSink::screen);
        cursorPos = (data[0] | data[1] << 8) % (screenCells + 1);
        data += 2;
        size -= 2;
    }

    while (size > 0) {
        const std::uint32_t piece = data[0] == '\n' && size >= 2 ? 2 : 1;
        std::uint32_t written = 0;
        check(writeConsole(reinterpret_cast<const char*>(data), piece, &written));
        check(written == piece);
        check(consoleSink == ConsoleSink::screen);
        check(cursorPos >= 0 && cursorPos <= screenCells);
        data += piece;
        size -= piece;
    }
    for (std::int32_t i = 0; i < screenCells; ++i) {
        check((screen[i] >> 8) == (cellAttribute >> 8));
    }
    return 0;
}
