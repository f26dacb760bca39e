// A song frame drawn half-way between two logic frames: the camera and every lane's tab stand
// half-way between their two places, and the frame's own drawing is the last logic frame.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/game_fixture.hpp"
#include "game/core/layout.hpp"
#include "game/highway/lanes.hpp"

namespace {

using game::lane_table;

// The x of every released tab's coloured block drawn in the last frame (its frame's origin stands
// 3 behind the tab), by lane.
std::vector<double> tab_blocks_x(testing_support::GameFixture& fx, const std::vector<double>& near_x) {
    std::vector<double> out(lane_table.size(), NAN);
    for (const auto& p : fx.renderer->primitives) {
        if (p.kind != rt::gfx::Primitive::box) continue;
        const double x = p.transform.at(0, 3) + 3, y = p.transform.at(1, 3);
        for (size_t lane = 0; lane < lane_table.size(); ++lane)
            if (p.texture == lane_table[lane].lane_texture && y == layout::lane_y[lane] &&
                std::fabs(x - near_x[lane]) < 4)
                out[lane] = x;
    }
    return out;
}

double camera_x(testing_support::GameFixture& fx) {
    for (const auto& c : fx.renderer->projections)
        if (c.perspective) return c.args[0];
    return NAN;
}

TEST(RenderBetween, HalfWayBetweenTwoFramesTheTabsAndCameraStandHalfWay) {
    testing_support::GameFixture fx;
    fx.enter_room("room_halvik");
    for (int i = 0; i < 400 && fx.count("diujung_jalan2") == 0; ++i) fx.frame();
    fx.run(5);  // the highway runs
    std::vector<double> before, after;
    for (const auto& lane : lane_table) before.push_back(fx.first(lane.released)->x);
    const double camera_before = fx.first("obj_player")->x;
    fx.frame();
    for (const auto& lane : lane_table) after.push_back(fx.first(lane.released)->x);
    const double camera_after = fx.first("obj_player")->x;
    ASSERT_EQ(after[0] - before[0], layout::pixels_per_frame);

    struct Case {
        double t;
        double share;  // of the frame's travel
    };
    for (const Case& c : {Case{0.5, 0.5}, Case{0.25, 0.25}, Case{1, 1}}) {
        SCOPED_TRACE(c.t);
        fx.renderer->clear();
        fx.world->draw_between(c.t);
        const std::vector<double> drawn = tab_blocks_x(fx, after);
        for (size_t lane = 0; lane < lane_table.size(); ++lane)
            EXPECT_DOUBLE_EQ(drawn[lane], before[lane] + (after[lane] - before[lane]) * c.share)
                << lane_table[lane].colour;
        EXPECT_DOUBLE_EQ(camera_x(fx), camera_before + (camera_after - camera_before) * c.share);
        EXPECT_EQ(fx.first(lane_table[0].released)->x, after[0]) << "drawing moved nothing";
    }
}

}  // namespace
