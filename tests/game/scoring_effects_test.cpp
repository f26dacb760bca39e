// The effects of a hit as drawn: bursts at their lane's place for the camera distance, falling
// sparks, the judgement word's animation, and the fire walls in the scene.
#include <gtest/gtest.h>

#include "runtime/gfx/matrix.hpp"
#include "scoring_play.hpp"

namespace {

using scoring_test::Play;
using Point = std::pair<double, double>;

const char* burst_sprites[] = {"sprite51", "sprite53", "sprite52", "sprite50", "sprite54"};

std::vector<Point> drawn_at(Play& p, const std::string& sprite) {
    std::vector<Point> out;
    for (const auto& s : p.renderer->sprites)
        if (s.name == sprite) out.push_back({s.x, s.y});
    return out;
}

// Hits a note in every lane in one frame.
void chord_of_five(Play& p) {
    for (int lane = 0; lane < 5; ++lane) p.lay_note(lane, 2);
    for (int lane = 0; lane < 5; ++lane) p.key_down(p.key(lane));
    p.frame();
    ASSERT_EQ(p.state().dapat, 5);
}

// Where the lane's tab stands on the 640 x 960 display, through the camera's projection of the
// last frame (the first projection set after the frame's own).
Point tab_on_display(Play& p, int lane) {
    const rt::gfx::ProjectionCall& camera = p.renderer->projections.at(1);
    EXPECT_TRUE(camera.perspective);
    const std::vector<double>& a = camera.args;
    const rt::gfx::Mat4 m = rt::gfx::perspective_projection({a[0], a[1], a[2]}, {a[3], a[4], a[5]},
                                                            {a[6], a[7], a[8]}, a[9], a[10], a[11], a[12]);
    const rt::Instance& tab = p.tab(lane);
    const double v[4] = {tab.x, tab.y, 0, 1};
    double clip[4] = {0, 0, 0, 0};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) clip[r] += m.at(r, k) * v[k];
    return {(clip[0] / clip[3] + 1) / 2 * 640, (1 - clip[1] / clip[3]) / 2 * 960};
}

// The centres on the display of every drawing of the lane's burst in the last frame. Overlays draw
// in a 640 x 480 space stretched over the display.
std::vector<Point> burst_centres(Play& p, int lane) {
    const rt::SpriteInfo* sprite = p.kit->assets.sprite(burst_sprites[lane]);
    EXPECT_NE(sprite, nullptr);
    std::vector<Point> out;
    if (!sprite) return out;
    for (const Point& at : drawn_at(p, burst_sprites[lane]))
        out.push_back({at.first - sprite->xorigin + sprite->width / 2.0,
                       2 * (at.second - sprite->yorigin + sprite->height / 2.0)});
    return out;
}

// A burst shows over its own lane's tab, wherever the camera distance puts the tabs: across, well
// within the lanes' 97 pixels apart; up and down, within an eighth of the burst's height (the
// bursts' rows step 10 display pixels a unit of distance where the tabs rise about 8).
TEST(ScoringEffects, BurstsStandOverTheirTabsAtEveryCameraDistance) {
    constexpr double across_px = 8, along_px = 16;
    Point tab_before[5]{};
    for (int distance = 0; distance <= 5; ++distance) {
        SCOPED_TRACE("camera distance " + std::to_string(distance));
        Play p("room_halvik", [distance](game::GameState& s) {
            double* flags[] = {&s.ccm1, &s.ccm2, &s.ccm3, &s.ccm4, &s.ccm5};
            if (distance > 0) *flags[distance - 1] = 1;
        });
        chord_of_five(p);
        for (int lane = 0; lane < 5; ++lane) {
            const Point tab = tab_on_display(p, lane);
            const std::vector<Point> bursts = burst_centres(p, lane);
            ASSERT_EQ(bursts.size(), 1u) << "lane " << lane;
            EXPECT_NEAR(bursts[0].first, tab.first, across_px) << "lane " << lane;
            EXPECT_NEAR(bursts[0].second, tab.second, along_px) << "lane " << lane;
            if (distance > 0) {
                EXPECT_LT(tab.second, tab_before[lane].second) << "a step back lifts the tabs";
            }
            tab_before[lane] = tab;
        }
    }
}

// Should several distance flags be set, the burst shows at each one's point, as it does alone.
TEST(ScoringEffects, EachDistanceFlagSetShowsTheBurstAtItsOwnPoint) {
    auto bursts_with = [](std::vector<int> distances) {
        Play p;
        double* flags[] = {&p.state().ccm1, &p.state().ccm2, &p.state().ccm3, &p.state().ccm4, &p.state().ccm5};
        for (int d : distances) *flags[d - 1] = 1;
        chord_of_five(p);
        std::vector<std::vector<Point>> out;
        for (int lane = 0; lane < 5; ++lane) out.push_back(burst_centres(p, lane));
        return out;
    };
    const auto two = bursts_with({2, 4}), second = bursts_with({2}), fourth = bursts_with({4});
    for (int lane = 0; lane < 5; ++lane) {
        ASSERT_EQ(second[lane].size(), 1u);
        ASSERT_EQ(fourth[lane].size(), 1u);
        EXPECT_EQ(two[lane], (std::vector<Point>{second[lane][0], fourth[lane][0]})) << "lane " << lane;
        EXPECT_NE(second[lane][0], fourth[lane][0]);
    }
}

TEST(ScoringEffects, BurstSparksAndWordLiveTheirFramesFromTheHit) {
    Play p;
    p.lay_note(3, 2);
    p.key_down(p.key(3));
    std::vector<int> burst_frames;
    std::vector<double> spark_rows;
    std::vector<double> word_subimages;
    for (int n = 0; n < 17; ++n) {
        p.frame();
        if (!drawn_at(p, "sprite50").empty()) burst_frames.push_back(n);
        for (const auto& s : p.renderer->sprites) {
            if (s.name == "sprite36") {
                EXPECT_EQ(s.x, 355);
                spark_rows.push_back(s.y);
            }
            if (s.name == "sprite60" || s.name == "sprite61" || s.name == "sprite62") word_subimages.push_back(s.subimage);
        }
    }
    ASSERT_EQ(p.state().dapat, 1);
    EXPECT_EQ(burst_frames, (std::vector<int>{0, 1, 2}));
    std::vector<double> rows;
    for (double y = 335; y <= 405; y += 5) rows.push_back(y);
    EXPECT_EQ(spark_rows, rows) << "the last drawing is at row 405";
    ASSERT_EQ(word_subimages.size(), 10u);
    for (size_t i = 0; i < word_subimages.size(); ++i)
        EXPECT_EQ(static_cast<int>(word_subimages[i] + 1e-9), i < 5 ? 0 : 1) << "frame " << i;
}

TEST(ScoringEffects, TheJudgementWordStandsAtItsPoint) {
    Play p;
    const std::map<std::string, Point> points = {
        {"sprite60", {260, 185}}, {"sprite61", {255, 185}}, {"sprite62", {216, 185}}};
    std::set<std::string> seen;
    for (int i = 0; i < 30; ++i) {
        p.lay_note(i % 5, 2);
        p.key_down(p.key(i % 5));
        p.frame();
        p.key_up(p.key(i % 5));
        for (const auto& [sprite, at] : points)
            for (const Point& drawn : drawn_at(p, sprite)) {
                EXPECT_EQ(drawn, at) << sprite;
                seen.insert(sprite);
            }
        p.run(8);
    }
    EXPECT_EQ(seen.size(), 3u);
}

// The walls of texture 11 drawn in the last frame.
std::vector<rt::gfx::PrimitiveDraw> fire_walls(Play& p) {
    std::vector<rt::gfx::PrimitiveDraw> out;
    for (const auto& d : p.renderer->primitives)
        if (d.kind == rt::gfx::Primitive::wall && d.texture == 11) out.push_back(d);
    return out;
}

TEST(ScoringEffects, AHitFireRisesTravelsWithTheTabAndGoesAfterElevenFrames) {
    Play p;
    const game::Lane& l = game::lane_table[0];
    p.key_down(p.key(0));
    p.frame();
    p.lay(l.long_head, 0, 2);
    std::vector<double> heights;
    std::vector<double> behind_tab;
    for (int n = 0; n < 13; ++n) {
        p.frame();
        for (const auto& w : fire_walls(p)) {
            EXPECT_EQ(w.blend, rt::Blend::additive);
            EXPECT_EQ(w.y1, p.tab(0).y + 2 - 2.5);
            EXPECT_EQ(w.y2, p.tab(0).y + 2 + 2.5);
            EXPECT_DOUBLE_EQ(w.z1, 2.15);
            heights.push_back(w.z2 - w.z1);
            behind_tab.push_back(p.tab(0).x - w.x1);
        }
    }
    ASSERT_EQ(p.state().dapat, 1);
    ASSERT_EQ(heights.size(), 11u);
    EXPECT_DOUBLE_EQ(heights[0], 0) << "a wall of no height in the frame of the hit";
    for (size_t i = 1; i < heights.size(); ++i) EXPECT_DOUBLE_EQ(heights[i], 10);
    for (double d : behind_tab) EXPECT_DOUBLE_EQ(d, 5);
}

TEST(ScoringEffects, AHitFireKeepsMovingWhileTheGameIsPaused) {
    Play p;
    rt::Instance& fire = p.world->create("obj_fire2", p.tab(2).x, p.tab(2).y);
    p.state().jalan = 1;
    p.frame();
    const double tab_x = p.tab(2).x, fire_x = fire.x;
    p.run(3);
    EXPECT_EQ(p.tab(2).x, tab_x);
    EXPECT_EQ(fire.x, fire_x + 6);
}

TEST(ScoringEffects, ATestFireGrowsSevenAFrame) {
    Play p;
    p.world->create("obj_fire", 100, 480);
    std::vector<double> heights;
    for (int n = 0; n < 4; ++n) {
        p.frame();
        for (const auto& w : fire_walls(p)) heights.push_back(w.z2 - w.z1);
    }
    // Made between frames, it has grown once by its first drawing; it is gone on the third.
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_DOUBLE_EQ(heights[0], 7);
    EXPECT_DOUBLE_EQ(heights[1], 14);
}

}  // namespace
