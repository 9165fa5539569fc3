#include "sim/gtkwave_save.h"

#include <cmath>

#include "sim/board_lines.h"

namespace {

// The window the file asks for: GTKWave's signal browser folded away (the
// file picks the signals), the names' pane this wide, and the waves in the
// rest but for 64 pixels of scroll bar and borders.
constexpr int windowWidth = 1200;
constexpr int windowHeight = 700;
constexpr int namesWidth = 160;
constexpr int waveWidth = windowWidth - namesWidth - 64;
// GTKWave shows 2^-zoom time units (nanoseconds here) per 200 pixels.
constexpr double pixelsPerZoomUnit = 200;
// The run fills this much of the waves' width, so a window manager's few
// pixels less still show its end.
constexpr double filled = 0.95;

// The zoom that shows 0 to endNs across most of the waves' width.
double zoomFor(std::uint64_t endNs)
{
    const double nsPerPixel = static_cast<double>(endNs) / (waveWidth * filled);
    return -std::log2(nsPerPixel * pixelsPerZoomUnit);
}

// GTKWave's trace flags: a group opens and closes with a blank trace
// carrying the group's name (begin 0x800000, end 0x1000000, blank 0x200),
// closed with 0x400000 and, on its end, collapsed 0x1000; the wires in it
// are shown in binary.
constexpr const char* groupBegin = "@800200";
constexpr const char* groupEnd = "@1000200";
constexpr const char* closedGroupBegin = "@c00200";
constexpr const char* closedGroupEnd = "@1401200";
constexpr const char* binaryWire = "@28";

struct Group {
    const char* name;
    int firstBit;
    int wires;
};

constexpr Group groups[] = {
    {"port A", boardLines::portAShift, 8},
    {"port B", boardLines::portBShift, 8},
    {"port C", boardLines::portCShift, 8},
    {"digital out", boardLines::digitalOutShift, 8},
    {"digital in", boardLines::digitalInShift, 8},
    {"counter OUT", boardLines::counterOutShift, 3},
    {"counter GATE", boardLines::counterGateShift, 3},
};

}  // namespace

bool writeGtkwaveSave(std::FILE* file, const std::string& vcdPath, std::uint64_t endNs, std::uint64_t usedLines,
                      std::uint64_t wiredLines)
{
    bool ok = std::fprintf(file, "[dumpfile] \"%s\"\n[timestart] 0\n[size] %d %d\n[signals_width] %d\n"
                                 "[sst_expanded] 0\n",
                           vcdPath.c_str(), windowWidth, windowHeight, namesWidth) > 0;
    // The zoom, then the marker's time: none.
    if (ok && endNs != 0) {
        ok = std::fprintf(file, "*%f -1\n", zoomFor(endNs)) > 0;
    }
    if (ok && (wiredLines & ((std::uint64_t{1} << boardLines::count) - 1)) != 0) {
        ok = std::fprintf(file, "%s\n-wired\n%s\n", groupBegin, binaryWire) > 0;
        for (int bit = 0; ok && bit < boardLines::count; ++bit) {
            if ((wiredLines >> bit) & 1) {
                ok = std::fprintf(file, "board.%s\n", boardLines::names[bit]) > 0;
            }
        }
        ok = ok && std::fprintf(file, "%s\n-wired\n", groupEnd) > 0;
    }
    const auto used = [usedLines](const Group& group) {
        return ((usedLines >> group.firstBit) & ((std::uint64_t{1} << group.wires) - 1)) != 0;
    };
    for (const bool open : {true, false}) {
        for (const Group& group : groups) {
            if (used(group) != open) {
                continue;
            }
            ok = ok && std::fprintf(file, "%s\n-%s\n%s\n", open ? groupBegin : closedGroupBegin, group.name,
                                    binaryWire) > 0;
            // Most significant line first, as a byte is read.
            for (int bit = group.firstBit + group.wires - 1; ok && bit >= group.firstBit; --bit) {
                ok = std::fprintf(file, "board.%s\n", boardLines::names[bit]) > 0;
            }
            ok = ok && std::fprintf(file, "%s\n-%s\n", open ? groupEnd : closedGroupEnd, group.name) > 0;
        }
    }
    return ok;
}
