// Drawing between logic frames: how far past the last one each drawing's moment stands and the once-a-second counts.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/platform/draw_schedule.hpp"

namespace {

TEST(DrawSchedule, ADrawingShowsHowFarItStandsPastTheLastLogicFrame) {
    rt::DrawSchedule s;
    EXPECT_EQ(s.ahead_at(5), 0) << "before any logic frame: the frame as it stands";
    s.logic_ran(10, 30);
    struct Case {
        double at, ahead;
    };
    for (const Case& c : {Case{10, 0}, Case{10 + 0.5 / 30, 0.5}, Case{10 + 0.25 / 30, 0.25}, Case{10 + 1.0 / 30, 1},
                          Case{11, 1}, Case{9, 0}}) {
        EXPECT_NEAR(s.ahead_at(c.at), c.ahead, 1e-9) << c.at;
    }
}

// 60 drawings and 30 logic frames a second for three seconds.
TEST(DrawSchedule, CountsEachSecondsDrawingsAndLogicFrames) {
    rt::DrawSchedule s;
    std::vector<rt::DrawSchedule::Counts> reports;
    for (int tick = 0; tick < 180; ++tick) {
        const double now = tick / 60.0;
        if (tick % 2 == 0) s.logic_ran(now, 30);
        if (auto c = s.drawn(now)) reports.push_back(*c);
    }
    // The last drawing is at 179/60, about 2.98 s, so the third second never completes.
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& r : reports) {
        // A drawing right on a second's edge may count to either side.
        EXPECT_NEAR(r.drawn, 60, 1);
        EXPECT_NEAR(r.logic, 30, 1);
    }
}

TEST(DrawSchedule, AfterAStallTheSecondsStartAfresh) {
    rt::DrawSchedule s;
    s.logic_ran(0, 30);
    EXPECT_FALSE(s.drawn(0.5));
    ASSERT_TRUE(s.drawn(7));  // seven seconds later
    // The new second counts from 7, so 7.5 is too early and 8.01 is just past its end.
    EXPECT_FALSE(s.drawn(7.5)) << "not a report on every frame to catch up";
    EXPECT_TRUE(s.drawn(8.01));
}

}  // namespace
