// What a player sees, read back from real frames of the game rendered through the offscreen GL
// context: the lanes' colours in order at the tabs, and the score plate's digits.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <memory>

#include "../scenarios/harness.hpp"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    // The average colour of a small square around (x, y).
    std::array<double, 3> around(int x, int y, int r = 4) const {
        std::array<double, 3> sum{};
        int n = 0;
        for (int yy = y - r; yy <= y + r; ++yy)
            for (int xx = x - r; xx <= x + r; ++xx) {
                const unsigned char* p = px.get() + 4 * (static_cast<size_t>(yy) * w + xx);
                for (int c = 0; c < 3; ++c) sum[c] += p[c];
                ++n;
            }
        for (double& v : sum) v /= n;
        return sum;
    }
};

// Renders frame `frame` of `room`, or skips when this machine can make no GL context.
Picture render(const std::string& room, long frame, const scenario::TempFolder& dir) {
    const std::string png = dir.path() + "/frame.png";
    scenario::Outcome out = scenario::run_binary_args(
        {"--headless", "--storage", dir.path(), "--room", room, "--frames", std::to_string(frame + 1),
         "--screenshot", std::to_string(frame) + ":" + png});
    Picture p;
    if (out.exit_code != 0) {
        ADD_FAILURE() << out.errors;
        return p;
    }
    int n = 0;
    p.px.reset(stbi_load(png.c_str(), &p.w, &p.h, &n, 4));
    return p;
}

// Empty when frames can be rendered here; otherwise what the game said (a machine without any GL
// context says so, and the tests have nothing to look at).
std::string why_no_gl(const scenario::TempFolder& dir) {
    scenario::Outcome probe = scenario::run_binary_args(
        {"--headless", "--storage", dir.path(), "--frames", "1", "--screenshot", "0:" + dir.path() + "/probe.png"});
    bool none = probe.exit_code == 1 && probe.errors.find("context") != std::string::npos;
    return none ? probe.errors : std::string();
}

TEST(Render, TheTabsShowTheLaneColoursLeftToRightOverTheirTouchRegions) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;

    Picture p = render("room_halvik", 330, dir);
    ASSERT_TRUE(p.px) << "no picture";
    ASSERT_EQ(p.w, 640);
    ASSERT_EQ(p.h, 960);
    struct Lane { const char* name; int x; int dominant; int weakest; };  // channels 0 r, 1 g, 2 b
    const Lane lanes[] = {{"green", 125, 1, 0}, {"red", 222, 0, 2}, {"yellow", 320, 0, 2},
                          {"blue", 418, 2, 0}, {"orange", 515, 0, 2}};
    for (const Lane& l : lanes) {
        auto c = p.around(l.x, 712);
        EXPECT_GT(c[l.dominant], c[l.weakest] + 40) << l.name << " tab at x " << l.x << ": " << c[0] << ","
                                                    << c[1] << "," << c[2];
    }
    // Yellow is red and green together; orange has more red than green.
    auto yellow = p.around(320, 712), orange = p.around(515, 712);
    EXPECT_GT(yellow[1], yellow[2] + 40);
    EXPECT_GT(orange[0], orange[1] + 20);
}

TEST(Render, TheScorePlateShowsItsDigits) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;

    Picture p = render("room_halvik", 330, dir);
    ASSERT_TRUE(p.px);
    // "00000000" in green from overlay (245, 10): display x 245 on, rows 20 to about 70. Some
    // pixels of the band are the digits' green, brighter than the plate around them.
    int green_px = 0;
    for (int y = 24; y < 70; ++y)
        for (int x = 245; x < 400; ++x) {
            const unsigned char* c = p.px.get() + 4 * (static_cast<size_t>(y) * p.w + x);
            if (c[1] > 90 && c[1] > c[0] + 40 && c[1] > c[2] + 40) ++green_px;
        }
    EXPECT_GT(green_px, 200) << "the score's digits are drawn in green";
}

}  // namespace
