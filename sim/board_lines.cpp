#include "sim/board_lines.h"

namespace boardLines {

const char* const names[count] = {
    "pa0", "pa1", "pa2", "pa3", "pa4", "pa5", "pa6", "pa7",  //
    "pb0", "pb1", "pb2", "pb3", "pb4", "pb5", "pb6", "pb7",  //
    "pc0", "pc1", "pc2", "pc3", "pc4", "pc5", "pc6", "pc7",  //
    "do0", "do1", "do2", "do3", "do4", "do5", "do6", "do7",  //
    "di0", "di1", "di2", "di3", "di4", "di5", "di6", "di7",  //
    "out0", "out1", "out2", "gate0", "gate1", "gate2",
};

}  // namespace boardLines
