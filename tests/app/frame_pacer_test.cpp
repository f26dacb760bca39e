// Frame pacing on a made-up clock: deadlines that do not drift, new bases, the measured rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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

TEST(FramePacer, MeasuresWhatTheFramesTakeWithoutItsOwnWait) {
    rt::FramePacer pacer(0);
    EXPECT_DOUBLE_EQ(pacer.measured_fps(), 60) << "nothing measured yet";
    double now = 0;
    for (int k = 0; k < 100; ++k) {
        pacer.frame_started(now);
        now = pacer.frame_finished(now + 0.020, 30);  // 20 ms of work in each 33 ms frame
    }
    EXPECT_NEAR(pacer.measured_fps(), 50, 1e-6);
    pacer.frame_started(now);
    pacer.frame_finished(now, 30);
    EXPECT_NEAR(pacer.measured_fps(), 50, 1e-6) << "a median: one odd frame moves nothing";
}

TEST(FramePacer, TheWaitForAFramesMomentIsNotItsOwnTime) {
    rt::FramePacer pacer(0);
    double now = 0;
    for (int k = 0; k < 100; ++k) {
        pacer.frame_started(now);
        // 20 ms of work, then 10 ms of waiting to be shown on the deadline.
        now = pacer.frame_finished(now + 0.030, 30, 0.010);
    }
    EXPECT_NEAR(pacer.measured_fps(), 50, 1e-6);
}

// The windowed loop's schedule on a made-up clock: a frame's work starts its lead before the
// deadline, and the finished frame is shown at the deadline, or at once when it is late.
TEST(WorkLead, FramesWhoseDrawingVariesAreShownAtThePacersIntervals) {
    const double period = 1.0 / 30;
    rt::FramePacer pacer(0);
    rt::WorkLead lead;
    double due = 0, start = 0;
    std::vector<double> shown;
    for (int k = 0; k < 300; ++k) {
        // 4 to 9 ms of drawing in a repeating pattern, and one 14 ms frame at k = 150.
        const double work = k == 150 ? 0.014 : 0.004 + 0.001 * ((k * 7) % 6);
        pacer.frame_started(start);
        const double drawn = start + work;
        lead.add(drawn, work);
        const double show = std::max(drawn, due);
        shown.push_back(show);
        due = pacer.frame_finished(show, 30, show - drawn);
        start = std::max(show, due - lead.lead_s(period));
    }
    // Once the lead has seen the pattern's longest frame, every frame is shown on its tick: the
    // 14 ms frame alone is late, and the one after it catches up.
    for (int k = 10; k < 300; ++k) {
        const double interval = shown[k] - shown[k - 1];
        if (k == 150 || k == 151)
            EXPECT_NEAR(interval, period, 0.006) << k;
        else
            EXPECT_NEAR(interval, period, 1e-9) << k;
    }
    EXPECT_NEAR(pacer.measured_fps(), 1 / 0.007, 1e-6) << "the median work, not the period";
}

TEST(WorkLead, IsTheLastSecondsLongestWorkAndAMarginAtMostAFrame) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> frames;  // (end, work)
        double period, lead;
    };
    const double m = rt::WorkLead::margin_s;
    const Case cases[] = {
        {"nothing measured: a whole frame", {}, 0.033, 0.033},
        {"the longest of the second", {{1.0, 0.006}, {1.03, 0.009}, {1.06, 0.005}}, 0.033, 0.009 + m},
        {"a long frame over a second ago is forgotten", {{1.0, 0.020}, {1.5, 0.005}, {2.01, 0.006}}, 0.033,
         0.006 + m},
        {"a stall leads by no more than a frame", {{1.0, 0.4}}, 0.033, 0.033},
    };
    for (const Case& c : cases) {
        rt::WorkLead lead;
        for (auto [end, work] : c.frames) lead.add(end, work);
        EXPECT_NEAR(lead.lead_s(c.period), c.lead, 1e-12) << c.what;
    }
}

// The meter on its own: frames of a given cost, back to back.
double feed(rt::FrameRateMeter& m, double& now, double seconds, double frame_s) {
    for (double end = now + seconds; now < end - 1e-9;) {
        now += frame_s;
        m.add_frame(now, frame_s);
    }
    return m.reading();
}

TEST(FrameRateMeter, CrossesABoundOnlyAfterStayingAcrossItForASecond) {
    rt::FrameRateMeter m({30});
    double now = 0;
    EXPECT_NEAR(feed(m, now, 3, 1.0 / 50), 50, 1e-6) << "the same side as the start: followed at once";
    EXPECT_NEAR(feed(m, now, 3, 1.0 / 45), 45, 1e-6);
    // At 25 fps against 45 the slow frames are half of the window after 1.29 s; from then on the
    // median is across 30, and it must stay there a second to count.
    EXPECT_NEAR(feed(m, now, 1.5, 1.0 / 25), 45, 1e-6);
    EXPECT_NEAR(feed(m, now, 3, 1.0 / 45), 45, 1e-6) << "back before it counted";
    EXPECT_NEAR(feed(m, now, 2.2, 1.0 / 25), 45, 1e-6);
    EXPECT_NEAR(feed(m, now, 0.2, 1.0 / 25), 25, 1e-6) << "a second past the bound";
    for (int k = 0; k < 100; ++k) m.add_frame(now, 0);
    EXPECT_LE(m.reading(), rt::FrameRateMeter::max_fps) << "frames that took no time";
}

TEST(FrameRateMeter, WithoutBoundsFollowsTheMedianOfTheLastTwoSeconds) {
    rt::FrameRateMeter m;
    double now = 0;
    feed(m, now, 3, 1.0 / 100);
    // After 1.5 s at 20 fps the window holds 30 slow frames and the last 50 fast ones.
    EXPECT_NEAR(feed(m, now, 1.5, 1.0 / 20), 100, 1e-6);
    EXPECT_NEAR(feed(m, now, 0.2, 1.0 / 20), 20, 1e-6) << "34 slow against 30 fast";
}

}  // namespace

namespace {

// A made-up clock whose sleeps wake `overshoot_s` late (or early, when negative); it counts how
// long the wait spun after its last sleep.
struct SleepyClock {
    double t = 0, overshoot_s = 0, spun_s = 0;
    int sleeps = 0, reads_since_sleep = 0;
    double last_wake = 0;
    double now() {
        // Spinning reads the clock without sleeping: each read moves time on by 10 microseconds.
        if (reads_since_sleep++ > 0) t += 1e-5;
        spun_s = t - last_wake;
        return t;
    }
    void sleep(double s) {
        // An early wake (a signal) happens once; late wakes every time.
        t += std::max(0.0, s + (overshoot_s < 0 && sleeps > 0 ? 0 : overshoot_s));
        last_wake = t;
        ++sleeps;
        reads_since_sleep = 0;
    }
};

TEST(WaitUntil, SleepsTheBulkAndSpinsNoMoreThanAFifthOfAMillisecond) {
    struct Case {
        const char* what;
        double wait_s, overshoot_s;
    };
    const Case cases[] = {{"a frame's wait, woken on time", 0.030, 0},
                          {"woken 80 us late, as Linux does", 0.030, 8e-5},
                          {"woken early, sleeps again", 0.030, -0.004},
                          {"a wait shorter than the spin", 0.0001, 0}};
    for (const Case& c : cases) {
        SleepyClock clock;
        clock.overshoot_s = c.overshoot_s;
        rt::wait_until(c.wait_s, [&] { return clock.now(); }, [&](double s) { clock.sleep(s); });
        EXPECT_GE(clock.t, c.wait_s) << c.what;
        EXPECT_LE(clock.spun_s, rt::max_spin_s + 1e-5) << c.what;
        EXPECT_LE(clock.t - c.wait_s, std::max(0.0, c.overshoot_s) + 1e-5) << c.what << ": late";
    }
}

}  // namespace
