#include "platform/linux/direct_ports.h"

#include <sys/io.h>

#include <cerrno>

#include "board/ports.h"

int grantBoardPorts()
{
    constexpr unsigned long count = ports::boardLast - ports::boardFirst + 1;
    return ioperm(ports::boardFirst, count, 1) == 0 ? 0 : errno;
}
