// Frame pacing on a made-up clock: deadlines that do not drift, new bases, the measured rate.
#include <gtest/gtest.h>

#include "runtime/platform/frame_pacer.hpp"

namespace {

TEST(FramePacer, DeadlinesCountFromTheBaseSoRoundingDoesNotDrift) {
    rt::FramePacer pacer(100.0);
    double now = 100.0, next = 0;
    for (int k = 1; k <= 3000; ++k) {
        pacer.frame_started(now);
        next = pacer.frame_finished(now + 0.004, 30);
        now = next;  // woke exactly on time
    }
    EXPECT_DOUBLE_EQ(next, 100.0 + 3000.0 / 30);
}

TEST(FramePacer, ALateWakeIsMadeUpByTheNextFrame) {
    rt::FramePacer pacer(0);
    pacer.frame_started(0);
    EXPECT_DOUBLE_EQ(pacer.frame_finished(0.01, 30), 1.0 / 30);
    pacer.frame_started(1.0 / 30 + 0.01);  // the sleep overslept by 10 ms
    EXPECT_DOUBLE_EQ(pacer.frame_finished(1.0 / 30 + 0.02, 30), 2.0 / 30);
}

TEST(FramePacer, ANewTargetCountsFromTheStartOfItsFrame) {
    rt::FramePacer pacer(0);
    pacer.frame_started(0);
    pacer.frame_finished(0.001, 30);
    pacer.frame_started(1.0 / 30);
    EXPECT_DOUBLE_EQ(pacer.frame_finished(1.0 / 30 + 0.001, 60), 1.0 / 30 + 1.0 / 60);
}

TEST(FramePacer, FallingFarBehindStartsAgainFromNowInsteadOfRushing) {
    rt::FramePacer pacer(0);
    pacer.frame_started(0);
    pacer.frame_finished(0.001, 30);
    pacer.frame_started(1.0 / 30);
    const double stalled_until = 1.0;  // half a second of stall
    EXPECT_DOUBLE_EQ(pacer.frame_finished(stalled_until, 30), stalled_until);
    pacer.frame_started(stalled_until);
    EXPECT_DOUBLE_EQ(pacer.frame_finished(stalled_until + 0.002, 30), stalled_until + 1.0 / 30);
}

TEST(FramePacer, MeasuresWhatTheWorkAloneWouldAllow) {
    rt::FramePacer pacer(0);
    EXPECT_DOUBLE_EQ(pacer.measured_fps(60), 60) << "nothing measured yet";
    double now = 0;
    for (int k = 0; k < 100; ++k) {
        pacer.frame_started(now);
        now = pacer.frame_finished(now + 0.020, 30);  // 20 ms of work in each 33 ms frame
    }
    EXPECT_NEAR(pacer.measured_fps(), 50, 1e-6);
    for (int k = 0; k < 30; ++k) {
        pacer.frame_started(now);
        now = pacer.frame_finished(now + 0.010, 30);
    }
    EXPECT_NEAR(pacer.measured_fps(), 100, 1e-6) << "only the last 30 frames count";
    pacer.frame_started(now);
    pacer.frame_finished(now, 30);
    EXPECT_LE(pacer.measured_fps(), rt::FramePacer::max_measured_fps);
}

}  // namespace
