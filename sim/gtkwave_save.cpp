#include "sim/gtkwave_save.h"

#include "sim/board_lines.h"

namespace {

// GTKWave's trace flags: a group opens and closes with a blank trace
// carrying the group's name; the wires in it are shown in binary.
constexpr const char* groupBegin = "@800200";
constexpr const char* groupEnd = "@1000200";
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

bool writeGtkwaveSave(std::FILE* file, const std::string& vcdPath)
{
    bool ok = std::fprintf(file, "[dumpfile] \"%s\"\n[timestart] 0\n", vcdPath.c_str()) > 0;
    for (const Group& group : groups) {
        ok = ok && std::fprintf(file, "%s\n-%s\n%s\n", groupBegin, group.name, binaryWire) > 0;
        // Most significant line first, as a byte is read.
        for (int bit = group.firstBit + group.wires - 1; ok && bit >= group.firstBit; --bit) {
            ok = std::fprintf(file, "board.%s\n", boardLines::names[bit]) > 0;
        }
        ok = ok && std::fprintf(file, "%s\n-%s\n", groupEnd, group.name) > 0;
    }
    return ok;
}
