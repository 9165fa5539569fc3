#include "platform/linux/panel/panel_guard.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "text/escaped.h"

namespace {

bool asIpv4(std::string_view address, in_addr& parsed)
{
    const std::string text(address);
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// Equal in a time that does not tell how much of the token was right.
bool sameToken(std::string_view given, std::string_view token)
{
    if (given.size() != token.size()) {
        return false;
    }
    unsigned char differ = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        differ |= static_cast<unsigned char>(given[i] ^ token[i]);
    }
    return differ == 0;
}

// The value of one cookie in a Cookie header ("a=1; b=2"), or empty.
std::string_view cookieValue(std::string_view cookies, std::string_view name)
{
    while (!cookies.empty()) {
        const std::size_t end = cookies.find(';');
        std::string_view pair = cookies.substr(0, end);
        cookies = end == std::string_view::npos ? std::string_view{} : cookies.substr(end + 1);
        while (pair.starts_with(' ')) {
            pair.remove_prefix(1);
        }
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=') {
            return pair.substr(name.size() + 1);
        }
    }
    return {};
}

// The Host a browser sends for the panel: its address and port, or on
// loopback "localhost" too; on 0.0.0.0, any of the machine's IPv4
// addresses, but never a name that DNS could point elsewhere.
bool hostIsOurs(const PanelGuard& guard, std::string_view host)
{
    const std::string port = ":" + std::to_string(guard.port);
    if (!host.ends_with(port)) {
        return false;
    }
    host.remove_suffix(port.size());
    if (host == guard.address || (isLoopback(guard.address) && host == "localhost")) {
        return true;
    }
    in_addr any{};
    in_addr parsed{};
    return asIpv4(guard.address, any) && any.s_addr == INADDR_ANY && asIpv4(host, parsed);
}

}  // namespace

bool isLoopback(std::string_view address)
{
    in_addr parsed{};
    return asIpv4(address, parsed) && (ntohl(parsed.s_addr) >> 24) == 127;
}

std::string addressProblem(std::string_view address)
{
    in_addr parsed{};
    return asIpv4(address, parsed) ? "" : quotedText(address) + " is not an IPv4 address (127.0.0.1, 0.0.0.0)";
}

std::string newPanelToken()
{
    std::uint8_t bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            return "";
        }
    }
    std::string token;
    for (const std::uint8_t byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        token += digits;
    }
    return token;
}

std::string tokenCookieName(const PanelGuard& guard)
{
    return "panel-token-" + std::to_string(guard.port);
}

std::string panelRefusal(const PanelGuard& guard, const PanelRequest& request)
{
    if (!hostIsOurs(guard, request.host)) {
        return "the Host is not the panel's address";
    }
    const std::string ownOrigin = "http://" + std::string(request.host);
    if (!request.origin.empty() && request.origin != ownOrigin) {
        return "the request comes from another site's page";
    }
    if (request.setsInputs && request.origin.empty()) {
        return "a switch is set only from the panel's own page";
    }
    if (!guard.token.empty() && !sameToken(request.token, guard.token)
        && !sameToken(cookieValue(request.cookie, tokenCookieName(guard)), guard.token)) {
        return "the panel's token is missing or wrong";
    }
    return "";
}
