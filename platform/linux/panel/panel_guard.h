#pragma once

#include <string>
#include <string_view>

// Who may reach the panel. Its switches change what the program under test
// reads, so a request is answered only when its Host is the panel's own
// address (no DNS rebinding), its Origin, when it has one, is the panel's
// own page (no other site's page in the same browser), and, off the
// loopback address, it carries the token printed with the URL.
struct PanelGuard {
    std::string address;  // as listened on: "127.0.0.1", "0.0.0.0"
    int port = 0;
    std::string token;  // empty on loopback: none asked for
};

// True for 127.0.0.0/8, the loopback addresses.
bool isLoopback(std::string_view address);

// The problem with an address to listen on ("'::1' is not an IPv4
// address"), or empty when it is one.
std::string addressProblem(std::string_view address);

// A fresh token: 32 hex digits from the system's random source.
std::string newPanelToken();

// What the request brings that the guard looks at. origin and cookie are
// empty when the request has none; token is the query's "token".
struct PanelRequest {
    std::string_view host = {};
    std::string_view origin = {};
    std::string_view token = {};
    std::string_view cookie = {};
    bool setsInputs = false;  // a switch: the Origin must be there and ours
};

// Why the request is refused (403), or empty when it may be answered.
std::string panelRefusal(const PanelGuard& guard, const PanelRequest& request);

// The cookie that carries the token after the first page with it; named
// after the port, since a browser's cookies are shared by every port.
std::string tokenCookieName(const PanelGuard& guard);
