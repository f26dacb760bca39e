// What the browser build decides by itself: the kind of phone from the user agent, and which
// addresses it opens.
#include <gtest/gtest.h>

#include <string>

#include "runtime/platform/web_platform.hpp"

namespace {

TEST(WebPlatform, TellsPhonesFromTheUserAgent) {
    struct Case {
        const char* ua;
        rt::OsKind os;
    };
    // The phone strings also hold desktop words: Android's has "Linux" and the iPhone's has "like
    // Mac OS X". Matching those words first would turn phones into desktops. An empty or unknown
    // agent counts as desktop.
    const Case cases[] = {
        {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36",
         rt::OsKind::android},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 "
         "Mobile/15E148 Safari/604.1",
         rt::OsKind::ios},
        {"Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X) AppleWebKit/605.1.15", rt::OsKind::ios},
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36",
         rt::OsKind::desktop},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:127.0) Gecko/20100101 Firefox/127.0", rt::OsKind::desktop},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 Version/17.5 Safari/605.1.15",
         rt::OsKind::desktop},
        {"", rt::OsKind::desktop},
    };
    // Streaming the agent string names the failing row.
    for (const Case& c : cases) EXPECT_EQ(rt::web_os_from_user_agent(c.ua), c.os) << c.ua;
}

TEST(WebPlatform, OpensOnlyWebAddresses) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.com/share?u=tavlorin", true},
        {"http://example.com/", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"", false},
        {" https://example.com/", false},
        {"//example.com/", false},
    };
    // Both results are checked per row, so refusing everything would fail as well.
    for (const Case& c : cases) EXPECT_EQ(rt::is_web_address(c.url), c.opens) << c.url;
}

}  // namespace
