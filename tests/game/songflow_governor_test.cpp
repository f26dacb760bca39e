// The frame-rate governor on a device whose frames take the times a script gives: the loop's own
// pacer measures them on a made-up clock, and the song room's governor chooses from the reading.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/songflow/songflow.hpp"
#include "runtime/platform/frame_pacer.hpp"
#include "songflow_support.hpp"

namespace {

struct Stretch {
    double seconds;   // how long the device runs like this
    double frame_ms;  // what each frame costs it (work, drawing, presenting)
};

struct Sample {
    double at_s;  // when the frame started
    double target_fps;
};

// Plays the script in a song room the way the windowed loop does: the pacer waits out what is left
// of each frame, or the next frame starts at once when the device is late.
std::vector<Sample> run_script(const std::vector<Stretch>& script) {
    songflow_test::SongRoom room;
    rt::FramePacer pacer(0, game::songflow::governor_bounds_fps());
    std::vector<Sample> out;
    double now = 0, stretch_end = 0;
    for (const Stretch& s : script) {
        stretch_end += s.seconds;
        // A stretch shorter than one frame is one frame of that cost: a stall.
        do {
            pacer.frame_started(now);
            room.world().set_measured_fps(pacer.measured_fps());
            room.frame();
            out.push_back({now, room.world().target_fps()});
            const double done = now + s.frame_ms / 1000;
            now = std::max(done, pacer.frame_finished(done, room.world().target_fps()));
        } while (now < stretch_end);
    }
    return out;
}

// The targets set from `from_s` on (inclusive), with when each first came.
std::vector<Sample> changes_from(const std::vector<Sample>& run, double from_s) {
    std::vector<Sample> out;
    double last = -1;
    for (const Sample& s : run) {
        if (s.target_fps != last && s.at_s >= from_s) out.push_back(s);
        last = s.target_fps;
    }
    return out;
}

TEST(SongflowGovernor, StallsChangeNoTarget) {
    struct Case {
        const char* what;
        double stall_ms;
    };
    const Case cases[] = {{"a 100 ms hitch", 100}, {"a 400 ms hitch", 400}, {"a three-second freeze", 3000}};
    for (const Case& c : cases) {
        // A device that keeps up with 30 fps easily (10 ms a frame), and one frame that stalls.
        const auto run = run_script({{5, 10}, {0, c.stall_ms}, {5, 10}});
        const auto changes = changes_from(run, 0);
        ASSERT_EQ(changes.size(), 1u) << c.what;
        EXPECT_EQ(changes[0].target_fps, 30) << c.what;
    }
}

TEST(SongflowGovernor, ADeviceThatSettlesAt35GetsForty_AndThirtyBackWhenItRecovers) {
    const double slow_from_s = 4, recovers_at_s = 10;
    const auto run = run_script({{slow_from_s, 10}, {recovers_at_s - slow_from_s, 1000.0 / 35}, {6, 10}});
    const auto changes = changes_from(run, 0);
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].target_fps, 30);
    EXPECT_EQ(changes[1].target_fps, 40);
    EXPECT_GT(changes[1].at_s, slow_from_s + 1) << "not on the first slow frames";
    EXPECT_LE(changes[1].at_s, slow_from_s + 2);
    EXPECT_EQ(changes[2].target_fps, 30);
    EXPECT_GT(changes[2].at_s, recovers_at_s + 1);
    EXPECT_LE(changes[2].at_s, recovers_at_s + 2);
}

}  // namespace
