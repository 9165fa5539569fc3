#include <iostream>

#include "board/digital_port.h"
#include "platform/runtime.h"

// Lights output 1 of the digital register for 500 ms, three times, 500 ms
// apart, saying so each time; exits 0.
int runBlink(int, char**, char**)
{
    DigitalPort outputs(0x00);
    for (int blink = 1; blink <= 3; ++blink) {
        outputs.setBit(1);
        std::cout << "blink " << blink << " at " << elapsedMicroseconds() / 1000 << " ms\n";
        waitMicroseconds(500000);
        outputs.clearBit(1);
        waitMicroseconds(500000);
    }
    return 0;
}
