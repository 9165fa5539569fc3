#include <cstdio>

#include "platform/linux/panel/board_panel.h"

// The panel left out of a program linked statically (the lone binary of a
// bare initramfs): Debian's cpp-httplib comes as a shared library only.
bool startPanel(const PanelSetup& setup)
{
    std::fprintf(stderr, "%s: --panel: this build has no panel (linked statically, without cpp-httplib)\n",
                 setup.programName);
    return false;
}

std::uint16_t panelPort()
{
    return 0;
}

void servicePanel() {}

void stopPanel() {}

std::vector<std::string> wiringInForce(const HostOptions&)
{
    return {};
}
