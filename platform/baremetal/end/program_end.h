#pragma once

// The program's end, as exit_group or a fatal signal leaves it: the
// console's last line, NAME: exit status N, then the machine halts.
[[noreturn]] void endProgram(int status);

// Stops the machine for good.
[[noreturn]] void haltForever();
