#include "console/text_console.h"

#include <cstring>

#include "console/console_host.h"

ConsoleSink consoleSink = ConsoleSink::automatic;
std::uint16_t* screenAddress = nullptr;
std::int32_t cursorPos = 0;

namespace {

constexpr std::int32_t lastRowStart = screenCells - screenColumns;

constexpr signed char backspace = 0x08;
constexpr signed char tab = 0x09;
constexpr signed char lineFeed = 0x0A;
constexpr signed char formFeed = 0x0C;
constexpr signed char carriageReturn = 0x0D;

// One block move up and one row of blanks; what leaves the top is gone.
void scrollUp()
{
    std::memmove(screenAddress, screenAddress + screenColumns, lastRowStart * sizeof *screenAddress);
    for (std::int32_t i = lastRowStart; i < screenCells; ++i) {
        screenAddress[i] = blankCell;
    }
}

// A line feed is also a carriage return.
void lineFeedScreen()
{
    if (cursorPos < lastRowStart) {
        cursorPos += screenColumns;
    } else {
        scrollUp();
        cursorPos = lastRowStart;
    }
    cursorPos -= cursorPos % screenColumns;
}

void storeCell(signed char byte)
{
    if (cursorPos >= screenCells) {
        lineFeedScreen();
    }
    screenAddress[cursorPos] = static_cast<std::uint16_t>(cellAttribute + static_cast<std::uint8_t>(byte));
    ++cursorPos;
}

void writeScreen(signed char byte)
{
    switch (byte) {
    case backspace:
        if (cursorPos != 0) {
            --cursorPos;
            storeCell(' ');
            --cursorPos;
        }
        break;
    case tab:
        do {
            storeCell(' ');
        } while (cursorPos % 8 != 0);
        break;
    case lineFeed:
        lineFeedScreen();
        break;
    case formFeed:
        for (std::int32_t i = 0; i < screenCells; ++i) {
            screenAddress[i] = blankCell;
        }
        cursorPos = 0;
        break;
    case carriageReturn:
        cursorPos -= cursorPos % screenColumns;
        break;
    default:
        storeCell(byte);
        break;
    }
}

void chooseSink(signed char byte)
{
    if (selectConsoleOutput(ConsoleSink::automatic) == ConsoleSink::screen) {
        writeScreen(formFeed);
    }
    putConsoleChar(byte);
}

}  // namespace

void putConsoleChar(char byte)
{
    const auto b = static_cast<signed char>(byte);
    switch (consoleSink) {
    case ConsoleSink::screen:
        writeScreen(b);
        break;
    case ConsoleSink::hostChannel:
        callHostChannel(hostChannel::putChar, b, 0);
        break;
    case ConsoleSink::discard:
        break;
    case ConsoleSink::automatic:
        chooseSink(b);
        break;
    }
}

bool writeConsole(const char* buffer, std::uint32_t count, std::uint32_t* written)
{
    *written = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        putConsoleChar(buffer[i]);
    }
    return true;
}

ConsoleSink selectConsoleOutput(ConsoleSink mode)
{
    for (;;) {
        if (screenAddress == nullptr) {
            screenAddress = queryTextScreen();
        }
        if (mode == ConsoleSink::discard) {
            consoleSink = ConsoleSink::discard;
            return ConsoleSink::discard;
        }
        if (mode == ConsoleSink::screen) {
            if (screenAddress != nullptr) {
                consoleSink = ConsoleSink::screen;
                return ConsoleSink::screen;
            }
            mode = ConsoleSink::discard;
        } else if (mode == ConsoleSink::hostChannel) {
            if (callHostChannel(hostChannel::probe, 0, 0) == hostChannel::attached) {
                consoleSink = ConsoleSink::hostChannel;
                return ConsoleSink::hostChannel;
            }
            mode = ConsoleSink::discard;
        } else if (screenAddress != nullptr) {
            mode = ConsoleSink::screen;
        } else {
            mode = callHostChannel(hostChannel::probe, 0, 0) == hostChannel::attached ? ConsoleSink::hostChannel
                                                                                      : ConsoleSink::discard;
        }
    }
}
