// The headless system services and haptics write what the game asked for, escaped as JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/platform/platform.hpp"
#include "runtime/trace.hpp"

// The frame is set after both services are built, yet their lines carry f 12, so they must ask the
// trace for it at the time of writing. The quotes in the address come out as \" while & and / stay
// as they are. Comparing whole lists also rules out extra lines.
TEST(HeadlessServices, BrowserMessageAndHapticsAreTraced) {
    rt::Trace trace;
    std::vector<std::string> lines;
    trace.set_sink([&](const std::string& l) { lines.push_back(l); });
    rt::HeadlessSystem system(trace, rt::OsKind::android);
    rt::HeadlessHaptics haptics(trace);
    trace.set_frame(12);
    system.open_url("https://share.example.invalid/sharer.php?u=a&b=\"c\"");
    system.show_message("you are not connected to the Internet!");
    haptics.play(2);
    const std::vector<std::string> want = {
        R"({"f":12,"ev":"url","url":"https://share.example.invalid/sharer.php?u=a&b=\"c\""})",
        R"({"f":12,"ev":"message","text":"you are not connected to the Internet!"})",
        R"({"f":12,"ev":"haptic","effect":2})",
    };
    EXPECT_EQ(lines, want);
    EXPECT_EQ(system.os(), rt::OsKind::android);
}
