#include "bench/hand_written_pass.h"

#include <cstdint>
#include <iostream>

#include "board/ports.h"

void handWrittenPass()
{
    writePortByte(0x307, 0x90);
    const auto byte = static_cast<std::uint8_t>(readPortByte(0x304));
    std::cout << static_cast<char>(byte);
    writePortByte(0x305, byte);
}
