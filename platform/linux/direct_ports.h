#pragma once

// Asks the kernel for the board's twelve ports, 0x300-0x30B, and no others.
// Returns 0, or the errno of the refusal.
int grantBoardPorts();
