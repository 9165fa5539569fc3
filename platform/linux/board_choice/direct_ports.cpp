#include "platform/linux/board_choice/direct_ports.h"

#include <sys/io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/board_offset.h"

int grantBoardPorts()
{
    return ioperm(chosenBoardBase(), boardBase::span, 1) == 0 ? 0 : errno;
}

std::string boardPortsRefusal(int error)
{
    // ENOSYS and EPERM need different people: a kernel built otherwise, or
    // a privilege (which lockdown withholds even from root).
    const char* remedy = nullptr;
    switch (error) {
    case ENOSYS:
        remedy = "this kernel has no ioperm: it needs an x86 kernel built with CONFIG_X86_IOPL_IOPERM";
        break;
    case EPERM:
        remedy = "needs root or CAP_SYS_RAWIO, and a kernel not in lockdown";
        break;
    default:
        remedy = "needs root or CAP_SYS_RAWIO on x86 Linux";
        break;
    }
    char ports[40];
    std::snprintf(ports, sizeof ports, "no access to I/O ports 0x%03X-0x%03X: ", chosenBoardBase(),
                  chosenBoardBase() + boardBase::span - 1);
    return ports + std::string(std::strerror(error)) + " (" + remedy
           + "; or run without --board direct to use the simulated board)";
}
