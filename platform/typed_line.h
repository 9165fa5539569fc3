#pragma once

// A line typed on the run-time's keys and shown through std::cout, for a
// host whose console has no line editor of its own: the bare PC, and the
// live screen under Linux. Printable bytes are taken and shown, backspace
// (0x08 or 0x7F) erases, the up arrow (ESC [ A) brings back the line
// entered before, Enter (CR or LF) ends the line, Ctrl-D on an empty line
// ends the input. readLine's contract (platform/runtime.h): keys past the
// room are shown and counted but not kept, and the length returned says
// the line was cut, so that the caller refuses it whole.
int readTypedLine(const char* prompt, char* line, int size);
