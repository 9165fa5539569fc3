#include "platform/linux/direct_ports.h"

#include <cerrno>

#include "board/ports.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>

int grantBoardPorts()
{
    constexpr unsigned long count = ports::boardLast - ports::boardFirst + 1;
    return ioperm(ports::boardFirst, count, 1) == 0 ? 0 : errno;
}
#else
int grantBoardPorts()
{
    return ENOSYS;
}
#endif
