// Smooth motion: frames drawn between logic frames change nothing of the game. In process, the
// same run with and without drawings between its frames gives the same trace, byte for byte; in
// a window (SDL's offscreen driver, 60 Hz), about two frames are drawn per logic frame, and the
// trace is the same as with --no-smooth but for the once-a-second draw counts and the governor's
// reading of the real clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../scenarios/harness.hpp"
#include "../support/game_fixture.hpp"
#include "runtime/json.hpp"
#include "runtime/keys.hpp"

namespace {

using scenario::Outcome;

TEST(SmoothMotion, DrawingBetweenFramesLeavesTheTraceByteForByte) {
    auto run = [](bool between) {
        game::Options o;
        o.autoplay = true;
        o.start_room = "room_halvik";
        testing_support::GameFixture fx(o);
        for (int f = 0; f < 900; ++f) {
            if (f % 97 == 0) fx.key_down(rt::key::backspace);  // pauses and menus on the way
            if (f % 97 == 1) fx.key_up(rt::key::backspace);
            if (f % 97 == 30) fx.key_down(rt::key::C);
            if (f % 97 == 31) fx.key_up(rt::key::C);
            fx.frame();
            if (between)
                for (double t : {0.0, 0.25, 0.5, 0.75}) fx.world->draw_ahead(t);
        }
        std::string dump;
        rt::JsonWriter w(dump);
        w.begin_object();
        fx.world->write_dump(w);
        w.end_object();
        fx.trace_lines.push_back(dump);
        return fx.trace_lines;
    };
    const std::vector<std::string> plain = run(false), smooth = run(true);
    ASSERT_GT(plain.size(), 50u);
    EXPECT_EQ(plain, smooth);
}

std::vector<std::string> without(const Outcome& o, const std::vector<std::string>& evs) {
    std::vector<std::string> out;
    for (const std::string& l : o.raw_lines) {
        bool drop = false;
        for (const std::string& ev : evs) drop = drop || l.find("\"ev\":\"" + ev + "\"") != std::string::npos;
        if (!drop) out.push_back(l);
    }
    return out;
}

TEST(SmoothMotion, AWindowDrawsAboutTwiceAsManyFramesAsItRunsAndTheTraceStays) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto run = [](bool smooth) {
        scenario::TempFolder storage;
        std::vector<std::string> args = {"--frames", "150", "--room", "room_halvik", "--autoplay", "--seed", "3",
                                         "--dump", "120,149", "--storage", storage.path(), "--data",
                                         TAVLORIN_DATA_DIR, "--trace", "-",
                                         // a fixed buffer: the short one is watched, and the moment
                                         // it might be given up is the real clock's
                                         "--audio-buffer", "512"};
        if (!smooth) args.push_back("--no-smooth");
        return scenario::run_binary_args(args);
    };
    const Outcome smooth = run(true);
    if (smooth.exit_code == 1 && smooth.errors.find("OpenGL ES 3") != std::string::npos)
        GTEST_SKIP() << "no GL through SDL's offscreen driver here: " << smooth.errors;
    ASSERT_EQ(smooth.exit_code, 0) << smooth.errors;
    const Outcome plain = run(false);
    ASSERT_EQ(plain.exit_code, 0) << plain.errors;
    unsetenv("SDL_VIDEODRIVER");

    // The fps lines follow the measured rate of the real clock, which no two runs share.
    EXPECT_EQ(without(smooth, {"draw", "fps"}), without(plain, {"draw", "fps"}));

    auto seconds = [](const Outcome& o) {
        std::vector<std::pair<double, double>> out;
        for (const scenario::Json* l : o.lines_of("draw")) out.push_back({(*l)["drawn"].num(), (*l)["logic"].num()});
        return out;
    };
    const auto s = seconds(smooth), p = seconds(plain);
    ASSERT_GE(s.size(), 3u);
    ASSERT_GE(p.size(), 3u);
    double drawn = 0, logic = 0;
    for (size_t i = 1; i < s.size(); ++i) {  // the first second holds the window's start
        drawn += s[i].first;
        logic += s[i].second;
    }
    // Two a logic frame at 60 Hz; the margin is for a loaded machine drawing in software.
    EXPECT_GT(drawn, 1.3 * logic) << "drawn " << drawn << " for " << logic << " logic frames";
    EXPECT_LT(drawn, 2.5 * logic);
    for (const auto& [d, l] : p) EXPECT_NEAR(d, l, 1) << "--no-smooth draws each logic frame once";
}

}  // namespace
