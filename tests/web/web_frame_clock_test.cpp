// The web loop's clock: whole logic frames at the game's rate out of animation frames at the
// display's rate, jitter absorbed, stalls not caught up.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "runtime/platform/web_frame_clock.hpp"

namespace {

struct Pace {
    double display_hz;
    double target_fps;
};

// Animation frames at `display_hz` (with up to `jitter_s` either way) for `seconds`: the logic
// frames the clock gave, and the most it gave in one callback.
struct Tally {
    long frames = 0;
    int most = 0;
};
Tally run(rt::WebFrameClock& clock, double display_hz, double target_fps, double seconds, double jitter_s = 0,
        double start_s = 100) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-jitter_s, jitter_s);
    Tally r;
    const long callbacks = std::lround(seconds * display_hz);
    for (long i = 0; i <= callbacks; ++i) {
        const double t = start_s + i / display_hz + (i > 0 && i < callbacks ? jitter(rng) : 0);
        const int n = clock.frames_due(t, target_fps);
        r.frames += n;
        r.most = std::max(r.most, n);
    }
    return r;
}

TEST(WebFrameClock, RunsTheTargetRateOnAnyDisplay) {
    const Pace paces[] = {{60, 30}, {120, 30}, {144, 30}, {90, 40}, {60, 50}, {30, 30}, {60, 80}, {24, 30}, {75, 30}};
    for (const Pace& p : paces) {
        for (double jitter : {0.0, 0.0015}) {
            rt::WebFrameClock clock;
            const double seconds = 20;
            Tally r = run(clock, p.display_hz, p.target_fps, seconds, jitter);
            // The first callback runs one frame at once; then the rate holds to within a frame.
            EXPECT_NEAR(r.frames, 1 + p.target_fps * seconds, 1.5)
                << p.display_hz << " Hz display, " << p.target_fps << " fps game, jitter " << jitter;
            EXPECT_LE(r.most, static_cast<int>(std::ceil(p.target_fps / p.display_hz)) + 1)
                << p.display_hz << " Hz display, " << p.target_fps << " fps game: frames bunch up";
        }
    }
}

TEST(WebFrameClock, A60HzDisplayGivesA30FpsGameEverySecondCallback) {
    rt::WebFrameClock clock;
    EXPECT_EQ(clock.frames_due(10.0, 30), 1);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(clock.frames_due(10.0 + i / 60.0, 30), i % 2 == 0 ? 1 : 0) << "callback " << i;
}

TEST(WebFrameClock, AStallIsNotCaughtUp) {
    rt::WebFrameClock clock;
    run(clock, 60, 30, 2);
    // A blocking alert: three seconds without a callback.
    const int after_gap = clock.frames_due(100 + 2 + 3, 30);
    EXPECT_LE(after_gap, rt::WebFrameClock::max_frames_per_callback);
    EXPECT_LE(after_gap, static_cast<int>(rt::WebFrameClock::max_gap_s * 30) + 1);
    // Then the ordinary pace again, without a burst of the missed frames.
    Tally r = run(clock, 60, 30, 5, 0, 105 + 1 / 60.0);
    EXPECT_NEAR(r.frames, 5 * 30, 1.5);
    EXPECT_LE(r.most, 1);
}

TEST(WebFrameClock, ARestartForgetsTheHiddenTime) {
    rt::WebFrameClock clock;
    run(clock, 60, 30, 1);
    clock.restart();
    // Shown again a minute later: one frame at once, as at the start, then the pace.
    EXPECT_EQ(clock.frames_due(161, 30), 1);
    EXPECT_EQ(clock.frames_due(161 + 1 / 60.0, 30), 0);
    EXPECT_EQ(clock.frames_due(161 + 2 / 60.0, 30), 1);
}

TEST(WebFrameClock, TheRateFollowsTheGamesTargetAsItChanges) {
    rt::WebFrameClock clock;
    Tally slow = run(clock, 60, 30, 4);
    Tally fast = run(clock, 60, 50, 4, 0, 104 + 1 / 60.0);
    EXPECT_NEAR(slow.frames, 1 + 4 * 30, 1.5);
    EXPECT_NEAR(fast.frames, 4 * 50, 1.5);
}

TEST(WebFrameClock, AClockThatStandsStillOrGoesBackGivesNoFrames) {
    rt::WebFrameClock clock;
    EXPECT_EQ(clock.frames_due(5.0, 30), 1);
    EXPECT_EQ(clock.frames_due(5.0, 30), 0);
    EXPECT_EQ(clock.frames_due(4.0, 30), 0);
    // Counting goes on from where the clock now stands.
    EXPECT_EQ(clock.frames_due(4.0 + 1 / 30.0, 30), 1);
}

TEST(WebFrameClock, AFixedCountRunsThatManyWhateverTheTime) {
    rt::WebFrameClock clock(8);
    for (double t : {0.0, 0.0, 0.001, 10.0, 9.0}) EXPECT_EQ(clock.frames_due(t, 30), 8);
}

TEST(WebFrameClock, ANonPositiveTargetRunsAtThirty) {
    rt::WebFrameClock clock;
    Tally r = run(clock, 60, 0, 10);
    EXPECT_NEAR(r.frames, 1 + 300, 1.5);
}

// A 60 Hz display and a 30 fps game: a callback with a logic frame draws that frame as it stands,
// the one between draws half a frame on; a fixed count draws the frames as they stand.
TEST(WebFrameClock, DrawingsStandHalfAFrameOnBetweenLogicFramesOnA60HzDisplay) {
    rt::WebFrameClock clock;
    EXPECT_EQ(clock.ahead(30), 0) << "before the first callback";
    clock.frames_due(0, 30);
    for (int k = 1; k <= 20; ++k) {
        const int n = clock.frames_due(k / 60.0, 30);
        EXPECT_NEAR(clock.ahead(30), n == 1 ? 0 : 0.5, 0.07) << "callback " << k;
    }
    rt::WebFrameClock fixed(4);
    fixed.frames_due(0, 30);
    EXPECT_EQ(fixed.ahead(30), 0);
}

}  // namespace
