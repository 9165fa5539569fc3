#pragma once

// A limit the boot line set (until=, passes=) reached: the program's run
// ends here, from wherever it is (a port access, a sleep), as Ctrl-C ends
// it; the program is told why (setRunCut, platform/runtime.h), and the exit
// status is what it answers, else 0, as under Linux.
[[noreturn]] void cutProgramRun(const char* why);
