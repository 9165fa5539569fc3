#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostOptions;
class SimBoard;

// The board in a browser page (--panel): served on threads of its own,
// fed from the program's thread between two passes (servicePanel), at most
// panelViewsPerSecond views a second, never waiting for a page.
struct PanelSetup {
    const char* programName = "";
    std::string address;
    std::uint16_t port = 0;
    SimBoard* board = nullptr;  // null: the real board, whose bus is watched
    const std::uint16_t* cells = nullptr;
    std::uint16_t base = 0;
    std::vector<std::string> wiring;
};

inline constexpr std::int64_t panelViewsPerSecond = 30;

// Listening, and the URL said on stderr; false after one line saying why
// it cannot listen.
bool startPanel(const PanelSetup& setup);

// The port listened on, once started: the one picked for port 0.
std::uint16_t panelPort();

// On the program's thread: the lines sampled, the switches flipped since
// applied, and a view published when one is due and a page watches.
void servicePanel();

// The last view published, every page's live channel ended, the server
// stopped.
void stopPanel();

// The wires, cables and sources the options put in force, one line each.
std::vector<std::string> wiringInForce(const HostOptions& options);
