#include "programs/echo-test/echo_test.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "board/ppi_ports.h"

void echoPass()
{
    PpiPorts ppi(PpiPorts::input, PpiPorts::output, PpiPorts::output);
    const auto echoByte = static_cast<std::uint8_t>(ppi.read(PpiPorts::portA));
    std::cout << static_cast<char>(echoByte);
    ppi.write(PpiPorts::portB, echoByte);
}

// The program's entry: clears the screen, prints the banner and runs echo
// passes until the machine is reset. Never returns.
int runEchoTest(int, char**, char**)
{
    // The result is ignored: the bench PC has no command processor, and the
    // console clears the screen before its first byte anyway.
    std::system("cls");
    std::cout << "START:" << std::endl;
    for (;;) {
        echoPass();
    }
}
