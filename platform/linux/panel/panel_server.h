#pragma once

#include <string>
#include <vector>

#include "platform/linux/panel/panel_exchange.h"
#include "platform/linux/panel/panel_guard.h"

// The panel's HTTP server on threads of its own: the page, the live channel
// (server-sent events, a view at a time as the program's thread publishes
// them), and the switches, each request past the guard first.
struct PanelServing {
    PanelGuard guard;
    bool switches = false;  // the simulated board: its inputs can be set
    std::vector<std::string> wiring;
    PanelExchange* exchange = nullptr;
};

// Listens on the guard's address and port (0: a free one, then set in the
// guard). Empty when it listens; else why not.
std::string startPanelServer(PanelServing& serving);

// Every page's live channel ended and the server's threads joined.
void stopPanelServer();
