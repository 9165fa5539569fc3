#pragma once

// base=ADDR (or BASE=ADDR) on the boot line: where the board's jumpers put
// it, by the rule of board/board_base.h. Takes every such word before any
// "--" out of the arguments, so the program sees only its own, and moves the port
// operations there. Returns the arguments left, or -1 after saying on the
// console why a value is not a base.
int takeBaseOption(int argc, char** argv);
