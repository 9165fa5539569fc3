#include "platform/baremetal/devices/framebuffer_console.h"

#include "console/console_host.h"
#include "console/text_console.h"
#include "platform/baremetal/devices/system_tick.h"
#include "platform/baremetal/devices/vga_font.h"
#include "platform/bench_program.h"

namespace {

// At most this many cells a tick, the rest on the next: with 60 ticks a
// second a full screen takes four ticks and one tick costs at most 500
// glyphs, whatever the program writes.
constexpr std::int32_t cellsPerTick = 500;

constexpr std::int32_t pictureWidth = screenColumns * glyphWidth;
constexpr std::int32_t pictureHeight = screenRows * glyphHeight;

// The 16 colours of the PC's text attributes, as 8-bit red, green, blue.
constexpr std::uint8_t palette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

enum class LoaderVideo : std::uint8_t { notTold, nothing, egaText, framebuffer, unusable };

LoaderVideo loaderVideo = LoaderVideo::notTold;
bool loaderGraphics = false;
const char* unusableReason = nullptr;
std::uint16_t* egaTextCells = nullptr;

struct Framebuffer {
    std::uint8_t* picture;  // the top-left pixel of the centred 640x400
    std::uint32_t pitch;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bytesPerPixel;
    std::uint32_t colours[16];
};
Framebuffer framebuffer;

// What the console writes, and what the framebuffer shows.
std::uint16_t cells[screenCells];
std::uint16_t shownCells[screenCells];
std::int32_t nextCell = 0;

bool fieldFits(std::uint8_t position, std::uint8_t size, std::uint32_t bits)
{
    return size >= 1 && size <= 8 && position + size <= bits;
}

// The pixel value of a colour: each 8-bit component cut to its field's size.
std::uint32_t pixelOf(const MultibootInfo& info, const std::uint8_t (&rgb)[3])
{
    const auto field = [](std::uint8_t value, std::uint8_t position, std::uint8_t size) {
        return static_cast<std::uint32_t>(value >> (8 - size)) << position;
    };
    return field(rgb[0], info.redPosition, info.redSize) | field(rgb[1], info.greenPosition, info.greenSize) |
           field(rgb[2], info.bluePosition, info.blueSize);
}

// nullptr when the loader's RGB framebuffer can be painted, else why not.
const char* checkFramebuffer(const MultibootInfo& info)
{
    const std::uint32_t bits = info.framebufferBitsPerPixel;
    if (bits != 32 && bits != 24 && bits != 16) {
        return "the loader's framebuffer has a pixel size other than 16, 24 or 32 bits";
    }
    if (!fieldFits(info.redPosition, info.redSize, bits) || !fieldFits(info.greenPosition, info.greenSize, bits) ||
        !fieldFits(info.bluePosition, info.blueSize, bits)) {
        return "the loader's framebuffer has colour fields that do not fit its pixels";
    }
    if (info.framebufferWidth < pictureWidth || info.framebufferHeight < pictureHeight ||
        info.framebufferPitch < info.framebufferWidth * (bits / 8)) {
        return "the loader's framebuffer is too small for 80x25 cells of 8x16 pixels";
    }
    const std::uint64_t end = info.framebufferAddress + std::uint64_t{info.framebufferPitch} * info.framebufferHeight;
    if (end > 0x100000000) {
        return "the loader's framebuffer lies above 4 GiB, out of reach without paging";
    }
    return nullptr;
}

void takeFramebuffer(const MultibootInfo& info)
{
    framebuffer.pitch = info.framebufferPitch;
    framebuffer.width = info.framebufferWidth;
    framebuffer.height = info.framebufferHeight;
    framebuffer.bytesPerPixel = info.framebufferBitsPerPixel / 8;
    const std::uint32_t left = (framebuffer.width - pictureWidth) / 2;
    const std::uint32_t top = (framebuffer.height - pictureHeight) / 2;
    framebuffer.picture = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(info.framebufferAddress)) +
                          top * framebuffer.pitch + left * framebuffer.bytesPerPixel;
    for (std::int32_t colour = 0; colour < 16; ++colour) {
        framebuffer.colours[colour] = pixelOf(info, palette[colour]);
    }
}

template <typename Pixel>
void drawGlyph(std::uint8_t* topLeft, const std::uint8_t (&glyph)[16], std::uint32_t foreground, std::uint32_t background)
{
    for (std::int32_t row = 0; row < glyphHeight; ++row) {
        auto* pixel = reinterpret_cast<Pixel*>(topLeft + row * framebuffer.pitch);
        const std::uint8_t bits = glyph[row];
        for (std::int32_t x = 0; x < glyphWidth; ++x) {
            pixel[x] = static_cast<Pixel>((bits & (0x80 >> x)) != 0 ? foreground : background);
        }
    }
}

// Three bytes a pixel, lowest first, as in a 24-bit framebuffer.
void drawGlyph24(std::uint8_t* topLeft, const std::uint8_t (&glyph)[16], std::uint32_t foreground,
                 std::uint32_t background)
{
    for (std::int32_t row = 0; row < glyphHeight; ++row) {
        std::uint8_t* pixel = topLeft + row * framebuffer.pitch;
        const std::uint8_t bits = glyph[row];
        for (std::int32_t x = 0; x < glyphWidth; ++x, pixel += 3) {
            const std::uint32_t value = (bits & (0x80 >> x)) != 0 ? foreground : background;
            pixel[0] = static_cast<std::uint8_t>(value);
            pixel[1] = static_cast<std::uint8_t>(value >> 8);
            pixel[2] = static_cast<std::uint8_t>(value >> 16);
        }
    }
}

// Attribute bits 0-3 the foreground, 4-6 the background; bit 7 (blink)
// is left out.
void drawCell(std::int32_t index, std::uint16_t cell)
{
    const std::int32_t row = index / screenColumns;
    const std::int32_t column = index % screenColumns;
    std::uint8_t* topLeft = framebuffer.picture + row * glyphHeight * framebuffer.pitch +
                            column * glyphWidth * framebuffer.bytesPerPixel;
    const std::uint8_t (&glyph)[16] = vgaFont[cell & 0xFF];
    const std::uint32_t foreground = framebuffer.colours[(cell >> 8) & 0x0F];
    const std::uint32_t background = framebuffer.colours[(cell >> 12) & 0x07];
    switch (framebuffer.bytesPerPixel) {
    case 4:
        drawGlyph<std::uint32_t>(topLeft, glyph, foreground, background);
        break;
    case 3:
        drawGlyph24(topLeft, glyph, foreground, background);
        break;
    default:
        drawGlyph<std::uint16_t>(topLeft, glyph, foreground, background);
        break;
    }
}

// Black from edge to edge (whatever the loader left there), blank cells.
void startPainting()
{
    auto* line = reinterpret_cast<std::uint8_t*>(framebuffer.picture) -
                 (framebuffer.height - pictureHeight) / 2 * framebuffer.pitch -
                 (framebuffer.width - pictureWidth) / 2 * framebuffer.bytesPerPixel;
    const std::uint32_t black = framebuffer.colours[0];
    for (std::uint32_t y = 0; y < framebuffer.height; ++y, line += framebuffer.pitch) {
        for (std::uint32_t byte = 0; byte < framebuffer.width * framebuffer.bytesPerPixel; ++byte) {
            line[byte] = static_cast<std::uint8_t>(black >> (8 * (byte % framebuffer.bytesPerPixel)));
        }
    }
    for (std::int32_t i = 0; i < screenCells; ++i) {
        cells[i] = blankCell;
        shownCells[i] = blankCell;
    }
    startPeriodicInterrupt(paintHertz, paintChangedCells);
}

// Once, though the console may ask for the screen more than once.
void explainOnSerial(const char* reason)
{
    static bool explained = false;
    if (explained) {
        return;
    }
    explained = true;
    if (callHostChannel(hostChannel::probe, 0, 0) != hostChannel::attached) {
        return;
    }
    const char* const parts[] = {benchProgram.name, ": ", reason, "; the console is on COM1\r\n"};
    for (const char* text : parts) {
        for (; *text != '\0'; ++text) {
            callHostChannel(hostChannel::putChar, *text, 0);
        }
    }
}

}  // namespace

void takeLoaderVideo(const MultibootInfo* info)
{
    if (info == nullptr || (info->flags & multibootFramebufferInfo) == 0) {
        loaderVideo = LoaderVideo::nothing;
        return;
    }
    loaderGraphics = info->framebufferType != framebufferEgaText;
    switch (info->framebufferType) {
    case framebufferRgb:
        unusableReason = checkFramebuffer(*info);
        if (unusableReason == nullptr) {
            takeFramebuffer(*info);
            loaderVideo = LoaderVideo::framebuffer;
        } else {
            loaderVideo = LoaderVideo::unusable;
        }
        break;
    case framebufferEgaText:
        if (info->framebufferAddress < 0x100000000 && info->framebufferWidth == screenColumns &&
            info->framebufferHeight == screenRows) {
            egaTextCells = reinterpret_cast<std::uint16_t*>(static_cast<std::uintptr_t>(info->framebufferAddress));
            loaderVideo = LoaderVideo::egaText;
        } else {
            unusableReason = "the loader's text mode is not 80x25 cells";
            loaderVideo = LoaderVideo::unusable;
        }
        break;
    default:
        unusableReason = "the loader's framebuffer has indexed colours";
        loaderVideo = LoaderVideo::unusable;
        break;
    }
}

bool loaderSetGraphics()
{
    return loaderGraphics;
}

std::uint16_t* loaderScreen(bool displayFound)
{
    switch (loaderVideo) {
    case LoaderVideo::framebuffer:
        startPainting();
        return cells;
    case LoaderVideo::egaText:
        return egaTextCells;
    case LoaderVideo::unusable:
        explainOnSerial(unusableReason);
        return nullptr;
    case LoaderVideo::nothing:
        if (displayFound) {
            explainOnSerial("the display is not in text mode and the loader handed over no framebuffer");
        }
        return nullptr;
    case LoaderVideo::notTold:
        return nullptr;
    }
    return nullptr;
}

void paintChangedCells()
{
    const volatile std::uint16_t* written = cells;
    std::int32_t painted = 0;
    for (std::int32_t scanned = 0; scanned < screenCells && painted < cellsPerTick; ++scanned) {
        const std::int32_t i = nextCell;
        nextCell = nextCell + 1 == screenCells ? 0 : nextCell + 1;
        const std::uint16_t cell = written[i];
        if (cell != shownCells[i]) {
            drawCell(i, cell);
            shownCells[i] = cell;
            ++painted;
        }
    }
}

void paintRemainingCells()
{
    if (loaderVideo != LoaderVideo::framebuffer) {
        return;
    }
    for (std::int32_t i = 0; i < screenCells; ++i) {
        if (cells[i] != shownCells[i]) {
            drawCell(i, cells[i]);
            shownCells[i] = cells[i];
        }
    }
}
