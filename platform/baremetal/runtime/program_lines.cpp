#include "platform/runtime.h"
#include "platform/typed_line.h"

// Lines on the bare PC: typed on the PC keyboard or sent over COM1, shown
// on the console.

int readLine(const char* prompt, char* line, int size)
{
    return readTypedLine(prompt, line, size);
}

// Keys typed or sent over COM1: someone types either way.
bool linesAreTyped()
{
    return true;
}

void setLineCompletion(LineCompletion) {}

