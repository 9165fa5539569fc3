#pragma once

// Binds std::cin to the program's keys (platform/runtime.h). With
// editLines, as on the live screen, typed characters are shown through
// std::cout, backspace (0x08 or 0x7F) erases and Enter (CR or LF) ends the
// line; otherwise the bytes come as they are, lines from a pipe or file.
// The end of input is the end of file.
void bindStandardInput(bool editLines);
