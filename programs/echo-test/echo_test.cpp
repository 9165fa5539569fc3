#include "programs/echo-test/echo_test.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "board/ppi_ports.h"

void echoPass()
{
    PpiPorts ppi(1, 0, 0);
    const auto echoByte = static_cast<std::uint8_t>(ppi.read(0));
    std::cout << static_cast<char>(echoByte);
    ppi.write(1, echoByte);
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
