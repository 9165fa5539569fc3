#pragma once

#include <cstdint>

#include "sim/digital_register.h"
#include "sim/ppi8255.h"

// The whole board at 0x300-0x30B. An access anywhere else is a bug in the
// program, not something a board would see, so it aborts.
class SimBoard {
public:
    void write(std::uint16_t address, std::uint8_t value);
    std::uint8_t read(std::uint16_t address);

    Ppi8255& ppi() { return ppi_; }
    DigitalRegister& digitalRegister() { return digitalRegister_; }

private:
    Ppi8255 ppi_;
    DigitalRegister digitalRegister_;
};
