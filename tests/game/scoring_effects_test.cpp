// The effects of a hit as drawn: bursts at their lane's place for the camera distance, falling
// sparks, the judgement word's animation, and the fire walls in the scene.
#include <gtest/gtest.h>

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

TEST(ScoringEffects, BurstsFollowTheCameraDistance) {
    struct Row {
        int distance;  // 0: no flag set
        Point at[5];   // green, red, yellow, blue, orange
    };
    const Row rows[] = {
        {0, {{78, 320}, {175, 320}, {270, 320}, {368, 320}, {464, 320}}},
        {1, {{83, 314}, {177, 314}, {270, 314}, {365, 314}, {460, 314}}},
        {2, {{84, 309}, {180, 309}, {270, 309}, {363, 309}, {458, 309}}},
        {3, {{87, 304}, {181, 304}, {270, 304}, {362, 304}, {453, 304}}},
        {4, {{90, 299}, {182, 299}, {270, 299}, {361, 299}, {449, 299}}},
        {5, {{95, 294}, {183, 294}, {270, 294}, {360, 294}, {448, 294}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.distance);
        Play p;
        double* flags[] = {&p.state().ccm1, &p.state().ccm2, &p.state().ccm3, &p.state().ccm4, &p.state().ccm5};
        if (r.distance > 0) *flags[r.distance - 1] = 1;
        chord_of_five(p);
        for (int lane = 0; lane < 5; ++lane)
            EXPECT_EQ(drawn_at(p, burst_sprites[lane]), std::vector<Point>{r.at[lane]}) << "lane " << lane;
    }
}

TEST(ScoringEffects, EachDistanceFlagSetShowsTheBurstAtItsOwnPoint) {
    Play p;
    p.state().ccm2 = 1;
    p.state().ccm4 = 1;
    chord_of_five(p);
    EXPECT_EQ(drawn_at(p, "sprite51"), (std::vector<Point>{{84, 309}, {90, 299}}));
    EXPECT_EQ(drawn_at(p, "sprite54"), (std::vector<Point>{{458, 309}, {449, 299}}));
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
