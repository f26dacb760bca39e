// A song frame drawn between two logic frames: the camera and every lane's tab stand where the
// game will have them at that moment, carried on from the last logic frame.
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

// Half a frame after logic frame N, the tabs and the camera stand half-way to where frame N + 1
// then puts them: the drawing shows the moment it is made, not frame N - 1 to N.
TEST(RenderAhead, BetweenTwoFramesTheTabsAndCameraStandWhereTheGameIsThen) {
    testing_support::GameFixture fx;
    fx.enter_room("room_halvik");
    for (int i = 0; i < 400 && fx.count("diujung_jalan2") == 0; ++i) fx.frame();
    fx.run(5);  // the highway runs
    auto tabs_x = [&] {
        std::vector<double> out;
        for (const auto& lane : lane_table) out.push_back(fx.first(lane.released)->x);
        return out;
    };
    const std::vector<double> now = tabs_x();
    const double camera_now = fx.first("obj_player")->x;

    struct Drawn {
        double t;
        std::vector<double> tabs;
        double camera;
    };
    std::vector<Drawn> drawn;
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        fx.renderer->clear();
        fx.world->draw_ahead(t);
        drawn.push_back({t, tab_blocks_x(fx, now), camera_x(fx)});
        EXPECT_EQ(fx.first(lane_table[0].released)->x, now[0]) << "drawing moved nothing";
    }

    fx.frame();
    const std::vector<double> next = tabs_x();
    const double camera_next = fx.first("obj_player")->x;
    ASSERT_EQ(next[0] - now[0], layout::pixels_per_frame);
    for (const Drawn& d : drawn) {
        SCOPED_TRACE(d.t);
        for (size_t lane = 0; lane < lane_table.size(); ++lane)
            EXPECT_DOUBLE_EQ(d.tabs[lane], now[lane] + (next[lane] - now[lane]) * d.t) << lane_table[lane].colour;
        EXPECT_DOUBLE_EQ(d.camera, camera_now + (camera_next - camera_now) * d.t);
    }
}

}  // namespace
