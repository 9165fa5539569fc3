#pragma once

#include <string>

// Asks the kernel for the board's twelve ports at the chosen base
// (platform/board_offset.h), and no others.
// Returns 0, or the errno of the refusal.
int grantBoardPorts();

// The line that explains a refusal: what the errno means here and what
// would get the ports, without the program's name.
std::string boardPortsRefusal(int error);
