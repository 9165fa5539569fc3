#include <cstdint>

#include "console/console_host.h"
#include "platform/baremetal/devices/framebuffer_console.h"
#include "platform/x86/port_instructions.h"

namespace {

// VGA graphics controller: an index register and the register it selects.
constexpr std::uint16_t graphicsIndex = 0x3CE;
constexpr std::uint16_t graphicsData = 0x3CF;
constexpr std::uint8_t graphicsIndexBits = 0x0F;
constexpr std::uint8_t miscellaneousGraphics = 0x06;
constexpr std::uint8_t graphicsModeBit = 0x01;  // set: graphics, clear: text
constexpr std::uint8_t memoryMapBits = 0x0C;
constexpr std::uint8_t memoryMapB8000 = 0x0C;  // the 32 KiB window at 0xB8000

// Miscellaneous output register, read side: bit 0 puts the CRT controller
// at 0x3D4 (colour) instead of 0x3B4 (monochrome).
constexpr std::uint16_t miscellaneousOutputRead = 0x3CC;
constexpr std::uint8_t colourAddressing = 0x01;

constexpr std::uintptr_t colourTextBuffer = 0xB8000;

// CRT controller (colour): cursor start register, bit 5 turns the hardware
// cursor off.
constexpr std::uint16_t crtIndex = 0x3D4;
constexpr std::uint16_t crtData = 0x3D5;
constexpr std::uint8_t cursorStart = 0x0A;
constexpr std::uint8_t cursorOff = 1 << 5;

// The VGA text buffer is there only if a VGA-compatible adapter answers and
// is in a colour text mode with its buffer at 0xB8000. Without an adapter
// the ports float, so the index register must first hold what was written
// to it.
std::uint16_t* vgaTextBuffer(bool& adapterFound)
{
    const std::uint8_t savedIndex = inByte(graphicsIndex);
    outByte(graphicsIndex, miscellaneousGraphics);
    adapterFound = (inByte(graphicsIndex) & graphicsIndexBits) == miscellaneousGraphics;
    if (!adapterFound) {
        return nullptr;
    }
    const std::uint8_t graphicsMode = inByte(graphicsData);
    outByte(graphicsIndex, savedIndex);

    const bool textMode = (graphicsMode & graphicsModeBit) == 0;
    const bool atB8000 = (graphicsMode & memoryMapBits) == memoryMapB8000;
    const bool colour = (inByte(miscellaneousOutputRead) & colourAddressing) != 0;
    if (!textMode || !atB8000 || !colour) {
        return nullptr;
    }
    // The console keeps no cursor of its own; the one the BIOS left would
    // blink under the echoed text. Asked once, when the console takes the
    // screen.
    outByte(crtIndex, cursorStart);
    outByte(crtData, cursorOff);
    return reinterpret_cast<std::uint16_t*>(colourTextBuffer);
}

}  // namespace

// Text mode at 0xB8000 first, as a BIOS leaves it; where the loader set up
// a graphics mode instead, the adapter's registers tell nothing of it.
std::uint16_t* queryTextScreen()
{
    bool adapterFound = false;
    if (!loaderSetGraphics()) {
        if (std::uint16_t* text = vgaTextBuffer(adapterFound)) {
            return text;
        }
    }
    return loaderScreen(adapterFound);
}
