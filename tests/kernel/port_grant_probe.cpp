// Run by the kernel test as root: asks for the board's ports at the base
// given, as --board direct does, then touches each of the twelve and, each
// in a child of its own, the ports named after them. One line per port:
// "0x284 read" when the kernel let the instruction through, "0x28C
// refused: signal 11" when it stopped it. An in without the grant faults.
//
// usage: port-grant-probe BASE OUTSIDE-PORT...

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/board_offset.h"
#include "platform/linux/board_choice/direct_ports.h"
#include "platform/x86/port_instructions.h"

namespace {

void report(std::uint16_t port)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        inByte(port);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        std::printf("0x%03X not tried\n", port);
    } else if (WIFSIGNALED(status)) {
        std::printf("0x%03X refused: signal %d\n", port, WTERMSIG(status));
    } else {
        std::printf("0x%03X read\n", port);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint16_t base = 0;
    if (argc < 2 || boardBase::refusal(argv[1], base) != nullptr) {
        std::fprintf(stderr, "usage: port-grant-probe BASE OUTSIDE-PORT...\n");
        return 2;
    }
    useBoardBase(base);
    if (const int error = grantBoardPorts(); error != 0) {
        std::printf("%s\n", boardPortsRefusal(error).c_str());
        return 1;
    }
    for (std::uint16_t port = base; port < base + boardBase::span; ++port) {
        report(port);
    }
    for (int i = 2; i < argc; ++i) {
        report(static_cast<std::uint16_t>(std::strtoul(argv[i], nullptr, 0)));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
