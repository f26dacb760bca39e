// Smooth motion: frames drawn between logic frames change nothing of the game. In process, the
// same run with and without drawings between its frames gives the same trace, byte for byte; in
// a window (SDL's offscreen driver, 60 Hz), about two frames are drawn per logic frame where the
// highway travels, a screen that stands still is drawn once and the menu only when it changes;
// the trace is the same as with --no-smooth but for the once-a-second draw counts and the
// governor's reading of the real clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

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

// Each second's drawings and logic frames, the first second (the window's start) left out.
std::pair<double, double> drawn_and_run(const Outcome& o) {
    double drawn = 0, logic = 0;
    bool first = true;
    for (const scenario::Json* l : o.lines_of("draw")) {
        if (!std::exchange(first, false)) {
            drawn += (*l)["drawn"].num();
            logic += (*l)["logic"].num();
        }
    }
    return {drawn, logic};
}

TEST(SmoothMotion, AWindowDrawsTravelTwiceALogicFrameStillScreensOnceAndTheTraceStays) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto run = [](std::vector<std::string> room, bool smooth) {
        scenario::TempFolder storage;
        std::vector<std::string> args = {"--frames", "150", "--autoplay", "--seed", "3", "--dump", "120,149",
                                         "--storage", storage.path(), "--data", TAVLORIN_DATA_DIR, "--trace", "-",
                                         // a fixed buffer: the short one is watched, and the moment
                                         // it might be given up is the real clock's
                                         "--audio-buffer", "512"};
        args.insert(args.end(), room.begin(), room.end());
        if (!smooth) args.push_back("--no-smooth");
        return scenario::run_binary_args(args);
    };
    const std::vector<std::string> song = {"--room", "room_halvik"};
    const Outcome loading = run(song, true);
    if (loading.exit_code == 1 && loading.errors.find("OpenGL ES 3") != std::string::npos)
        GTEST_SKIP() << "no GL through SDL's offscreen driver here: " << loading.errors;
    ASSERT_EQ(loading.exit_code, 0) << loading.errors;
    const Outcome loading_plain = run(song, false);
    ASSERT_EQ(loading_plain.exit_code, 0) << loading_plain.errors;
    const Outcome recording = run({"--record", "MUSIC 3"}, true);
    ASSERT_EQ(recording.exit_code, 0) << recording.errors;
    const Outcome menu = run({}, true);
    ASSERT_EQ(menu.exit_code, 0) << menu.errors;
    unsetenv("SDL_VIDEODRIVER");

    // The fps lines follow the measured rate of the real clock, which no two runs share.
    EXPECT_EQ(without(loading, {"draw", "fps"}), without(loading_plain, {"draw", "fps"}));

    struct Case {
        const char* what;
        const Outcome& run;
        double least, most;  // drawings per logic frame
    };
    const Case cases[] = {
        // Two a logic frame at 60 Hz. A machine drawing in software under load (or a sanitizer
        // build) misses many of the frames between: 1.06 was seen at a load of 60 under ASan.
        // Without them the count would be one a logic frame at most, so any surplus shows them.
        {"the recording room's highway travels: drawn between logic frames", recording, 1.01, 2.5},
        // The loading screen stands still for its 300 frames, and its highway under it.
        {"a still screen, smooth motion on, is drawn once", loading, 0, 0.1},
        {"a still screen, smooth motion off, is drawn once", loading_plain, 0, 0.1},
        // Its disc turns a sub-image every other frame: drawn then, never between logic frames.
        {"the menu is drawn when it changes, at most once a logic frame", menu, 0.3, 1.05},
    };
    for (const Case& c : cases) {
        const auto [drawn, logic] = drawn_and_run(c.run);
        ASSERT_GE(logic, 60) << c.what;
        EXPECT_GE(drawn, c.least * logic) << c.what << ": drawn " << drawn << " for " << logic << " logic frames";
        EXPECT_LE(drawn, c.most * logic) << c.what << ": drawn " << drawn << " for " << logic << " logic frames";
    }
}

}  // namespace
