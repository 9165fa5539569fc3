#pragma once

// A line typed on the run-time's keys and shown through std::cout, for a
// host whose console has no line editor of its own: the bare PC, and the
// live screen under Linux. Printable bytes are taken and shown, backspace
// (0x08 or 0x7F) erases, the up arrow (ESC [ A) brings back the line
// entered before, Enter (CR or LF) ends the line, Ctrl-C drops the line
// typed so far and shows the prompt again, Ctrl-D on an empty line ends
// the input. readLine's contract (platform/runtime.h): keys past the
// room are shown and counted but not kept, and the length returned says
// the line was cut, so that the caller refuses it whole.
int readTypedLine(const char* prompt, char* line, int size);

// The line as a terminal's line discipline hands it to a reader of
// standard input: typed as above without a prompt, ending in its line
// feed, not NUL ended. Keys past the room are dropped, as a terminal drops
// what its line cannot hold. The bytes in `line`, or 0 at the end of input.
int readTypedLineWithFeed(char* line, int size);
