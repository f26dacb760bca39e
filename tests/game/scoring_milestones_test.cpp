// Combo milestones as a player earns them: the bonus comes the frame after the hit that makes the
// combo exactly a multiple of 20, each once and in order, and a miss starts the chain again.
#include <gtest/gtest.h>

#include <algorithm>

#include "scoring_play.hpp"

namespace {

using scoring_test::Play;

// A run of play: single hits, a chord of two, or a note let through to the end line.
enum class Step { single, chord, miss };
std::vector<Step> repeat(Step s, int n) { return std::vector<Step>(static_cast<size_t>(n), s); }
std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Case {
    const char* what;
    std::vector<Step> steps;
    double bonus;
    int combo_sounds;
};

TEST(ScoringMilestones, BonusFollowsTheExactCombo) {
    const Case cases[] = {
        {"twenty single hits earn the first bonus", repeat(Step::single, 20), 1000, 1},
        {"nineteen hits earn nothing", repeat(Step::single, 19), 0, 0},
        {"a chord from 19 to 21 steps over it, and over every later one",
         join({repeat(Step::single, 19), {Step::chord}, repeat(Step::single, 40)}), 0, 0},
        {"forty hits earn the first two", repeat(Step::single, 40), 3000, 2},
        {"a combo broken at 39 starts again at the first",
         join({repeat(Step::single, 39), {Step::miss}, repeat(Step::single, 20)}), 2000, 2},
        {"a miss before the first bonus costs nothing but the run",
         join({repeat(Step::single, 10), {Step::miss}, repeat(Step::single, 20)}), 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play p;
        int hits = 0;
        for (Step s : c.steps) {
            if (s == Step::single) {
                p.hit_singles(1);
                hits += 1;
            } else if (s == Step::chord) {
                p.hit_together({0, 3});
                hits += 2;
            } else {
                p.let_one_pass(2);
            }
        }
        p.frame();  // the watcher sees the last hit
        EXPECT_EQ(p.state().dapat, hits);
        EXPECT_EQ(p.state().song(game::SongId::jalan).score, 70 * hits + c.bonus);
        EXPECT_EQ(p.count_lines("\"sound\":\"combo_combo\""), c.combo_sounds);
    }
}

TEST(ScoringMilestones, TheTwentiethHitShowsItsBannerAndLabelTheFrameAfter) {
    Play p;
    p.hit_singles(19);
    p.lay_note(4, 2);
    p.key_down(p.key(4));
    p.clear_trace();
    p.frame();
    ASSERT_EQ(p.state().combo, 20);
    EXPECT_EQ(p.state().song(game::SongId::jalan).score, 20 * 70) << "not in the frame of the hit";
    EXPECT_EQ(p.count("draw_combo20"), 0);

    p.frame();
    EXPECT_EQ(p.state().song(game::SongId::jalan).score, 20 * 70 + 1000);
    EXPECT_EQ(p.state().combo_ke20, 1);
    EXPECT_EQ(p.count_lines("\"op\":\"play\",\"sound\":\"combo_combo\""), 1);
    EXPECT_EQ(p.count("draw_combo20"), 1);
    EXPECT_EQ(p.count("score_tambah20"), 1);
    struct Want {
        double x, y;
        const char* text;
        const char* font;
        int colour;
    };
    const Want wanted[] = {
        {275, 100, "COMBO", "font8", 255},
        {295, 145, "20X", "font8", 255},
        {290, 50, "+1000", "debug", 8388736},
    };
    for (const Want& w : wanted) {
        bool found = false;
        for (const auto& t : p.renderer->texts)
            found = found || (t.text == w.text && t.x == w.x && t.y == w.y && t.font == w.font && t.colour == w.colour);
        EXPECT_TRUE(found) << w.text;
    }

    // Shown for 50 frames in all: this one and 49 more.
    p.run(49);
    EXPECT_EQ(p.count("draw_combo20"), 1);
    p.frame();
    EXPECT_EQ(p.count("draw_combo20"), 0);
    EXPECT_EQ(p.count("score_tambah20"), 0);
}

TEST(ScoringMilestones, ALongComboEarnsAllThirteenAndNothingPast260) {
    Play p;
    std::vector<std::string> banners;
    for (int i = 0; i < 300; ++i) {
        p.hit_singles(1);
        for (int combo = 20; combo <= 300; combo += 20) {
            const std::string b = "draw_combo" + std::to_string(combo);
            if (p.world->find_kind(b) != rt::no_kind && p.count(b) > 0 &&
                std::find(banners.begin(), banners.end(), b) == banners.end())
                banners.push_back(b);
        }
    }
    p.frame();
    EXPECT_EQ(p.state().combo, 300);
    EXPECT_EQ(p.state().combo_ke20, 13);
    EXPECT_EQ(p.state().song(game::SongId::jalan).score, 300 * 70 + 91000);
    EXPECT_EQ(p.count_lines("\"sound\":\"combo_combo\""), 13);
    ASSERT_EQ(banners.size(), 13u);
    EXPECT_EQ(banners.front(), "draw_combo20");
    EXPECT_EQ(banners.back(), "draw_combo260");
    EXPECT_EQ(p.world->find_kind("draw_combo280"), rt::no_kind);
}

// The big labels are six characters, the small five; the banner's second line moves left for
// three-digit combos. Checked on the milestone that is awarded from the counter's state.
TEST(ScoringMilestones, EachMilestoneDrawsItsOwnTexts) {
    struct Row {
        int combo;
        const char* second_line;
        double second_x;
        const char* label;
    };
    const Row rows[] = {{20, "20X", 295, "+1000"},    {80, "80X", 295, "+4000"},
                        {100, "100X", 285, "+5000"},  {200, "200X", 285, "+10000"},
                        {260, "260X", 285, "+13000"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.combo);
        Play p;
        // As if the run had got here: every earlier milestone already awarded.
        p.state().combo = r.combo;
        p.state().combo_ke20 = r.combo / 20 - 1;
        p.frame();
        EXPECT_EQ(p.state().song(game::SongId::jalan).score, 1000.0 * (r.combo / 20));
        bool second = false, label = false;
        for (const auto& t : p.renderer->texts) {
            second = second || (t.text == r.second_line && t.x == r.second_x && t.y == 145);
            label = label || (t.text == r.label && t.x == 290 && t.y == 50);
        }
        EXPECT_TRUE(second);
        EXPECT_TRUE(label);
    }
}

}  // namespace
