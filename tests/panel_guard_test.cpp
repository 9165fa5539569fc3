#include <gtest/gtest.h>

#include <string>

#include "platform/linux/panel/panel_guard.h"

namespace {

const PanelGuard loopback{"127.0.0.1", 8123, ""};
const PanelGuard everywhere{"0.0.0.0", 8123, "0123456789abcdef0123456789abcdef"};
const PanelGuard oneAddress{"192.168.1.7", 8123, "0123456789abcdef0123456789abcdef"};

// Each request the panel may see, and whether it is answered.
TEST(PanelGuard, HostOriginAndToken)
{
    struct Case {
        const char* name;
        const PanelGuard& guard;
        PanelRequest request;
        bool answered;
    } const cases[] = {
        {"the page on loopback", loopback, {"127.0.0.1:8123"}, true},
        {"localhost names loopback", loopback, {"localhost:8123"}, true},
        {"its own page's switch", loopback, {"127.0.0.1:8123", "http://127.0.0.1:8123", "", "", true}, true},
        {"a name rebound to loopback", loopback, {"evil.example:8123"}, false},
        {"another port", loopback, {"127.0.0.1:8124"}, false},
        {"no Host at all", loopback, {""}, false},
        {"another site's page", loopback, {"127.0.0.1:8123", "http://evil.example"}, false},
        {"another site's switch", loopback, {"127.0.0.1:8123", "http://evil.example", "", "", true}, false},
        {"a sandboxed page", loopback, {"127.0.0.1:8123", "null"}, false},
        {"https is another origin", loopback, {"127.0.0.1:8123", "https://127.0.0.1:8123"}, false},
        {"a switch with no Origin", loopback, {"127.0.0.1:8123", "", "", "", true}, false},
        {"off loopback without the token", oneAddress, {"192.168.1.7:8123"}, false},
        {"off loopback with a wrong token", oneAddress, {"192.168.1.7:8123", "", "0123456789abcdef0123456789abcdee"},
         false},
        {"a token's first half", oneAddress, {"192.168.1.7:8123", "", "0123456789abcdef"}, false},
        {"off loopback with the token", oneAddress, {"192.168.1.7:8123", "", "0123456789abcdef0123456789abcdef"},
         true},
        {"the token as the page's cookie", oneAddress,
         {"192.168.1.7:8123", "", "", "a=1; panel-token-8123=0123456789abcdef0123456789abcdef"}, true},
        {"another panel's cookie", oneAddress,
         {"192.168.1.7:8123", "", "", "panel-token-8124=0123456789abcdef0123456789abcdef"}, false},
        {"the token, but a name for Host", oneAddress,
         {"evil.example:8123", "", "0123456789abcdef0123456789abcdef"}, false},
        {"any of the machine's addresses on 0.0.0.0", everywhere,
         {"10.0.0.3:8123", "", "0123456789abcdef0123456789abcdef"}, true},
        {"but no name on 0.0.0.0", everywhere, {"evil.example:8123", "", "0123456789abcdef0123456789abcdef"}, false},
        {"localhost is loopback only", oneAddress, {"localhost:8123", "", "0123456789abcdef0123456789abcdef"},
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panelRefusal(c.guard, c.request).empty(), c.answered) << c.name;
    }
}

TEST(PanelGuard, AddressesAndTokens)
{
    EXPECT_TRUE(isLoopback("127.0.0.1"));
    EXPECT_TRUE(isLoopback("127.1.2.3"));
    EXPECT_FALSE(isLoopback("0.0.0.0"));
    EXPECT_FALSE(isLoopback("128.0.0.1"));
    EXPECT_FALSE(isLoopback("localhost"));
    EXPECT_EQ(addressProblem("10.1.2.3"), "");
    EXPECT_EQ(addressProblem("localhost"), "'localhost' is not an IPv4 address (127.0.0.1, 0.0.0.0)");
    EXPECT_NE(addressProblem("1.2.3"), "");
    EXPECT_NE(addressProblem("::1"), "");
    const std::string token = newPanelToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(token, newPanelToken());
}

}  // namespace
