// How early or late each hit came, the longest combo, and strict mode's empty presses, as a player
// makes them with single presses over hand-laid notes.
#include <gtest/gtest.h>

#include <cmath>

#include "scoring_play.hpp"

namespace {

using scoring_test::Play;
using game::lane_table;

// A note laid `ahead` units in front of the released tab, the key pressed in the next frame (in
// which the tab moves 2 before the overlaps) and let go after. At 30 frames a second one unit of
// travel is 1/60 s.
TEST(ScoringTiming, EachHitKeepsHowFarTheNoteStoodFromTheTabsCentre) {
    struct Case {
        const char* what;
        const char* kind;  // empty: the lane's normal note
        double ahead;
        double offset_ms;
    };
    const Case cases[] = {
        {"level with the tab once it has moved", "", 2, 0},
        {"two frames ahead: early", "", 6, -1000.0 / 30 * 2},
        {"at the front edge of the reach", "", 9.5, -1000.0 / 30 * 3.75},
        {"already passed by two frames: late", "", -2, 1000.0 / 30 * 2},
        {"a long note's head is timed the same way", "kuning_panjang", 4, -1000.0 / 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play p;
        const int lane = 2;
        if (c.kind[0] == '\0')
            p.lay_note(lane, c.ahead);
        else
            p.lay(c.kind, lane, c.ahead);
        p.key_down(p.key(lane));
        p.frame();
        p.key_up(p.key(lane));
        p.frame();
        ASSERT_EQ(p.state().dapat, 1);
        ASSERT_EQ(p.game.figures.offsets_ms.size(), 1u);
        EXPECT_NEAR(p.game.figures.offsets_ms[0], c.offset_ms, 1e-9);
        EXPECT_EQ(p.game.figures.longest_combo, 1);
    }
}

TEST(ScoringTiming, AHeldKeyMeetsTheNoteAtTheFrontOfItsReach) {
    Play p;
    p.key_down(p.key(0));
    p.frame();
    p.lay_note(0, 40);
    ASSERT_TRUE(p.run_until_true([&] { return p.state().dapat == 1; }, 40));
    ASSERT_EQ(p.game.figures.offsets_ms.size(), 1u);
    EXPECT_LE(p.game.figures.offsets_ms[0], -100) << "a hold is as early as the window allows";
    EXPECT_GE(p.game.figures.offsets_ms[0], -8 * 1000.0 / 60);
}

TEST(ScoringTiming, TheLongestComboOutlivesAMiss) {
    Play p;
    p.hit_singles(4);
    p.let_one_pass();
    p.hit_singles(2);
    EXPECT_EQ(p.state().combo, 2);
    EXPECT_EQ(p.game.figures.longest_combo, 4);
    EXPECT_EQ(p.game.figures.offsets_ms.size(), 6u);
}

// Strict mode: a press whose tab meets nothing in its own frame is counted the frame after.
TEST(ScoringStrict, APressThatMeetsNoNoteBreaksTheComboOnlyInStrictMode) {
    struct Case {
        const char* what;
        bool strict;
        double ahead;  // where a note lies at the press; NAN: no note at all
        double empty_presses;
        double combo_after;  // the combo of 3 built before
    };
    const Case cases[] = {
        {"strict, nothing under the tab", true, NAN, 1, 0},
        {"strict, the note is out of reach still", true, 30, 1, 0},
        {"strict, the press meets its note", true, 2, 0, 4},
        {"not strict, nothing under the tab", false, NAN, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play p;
        p.game.figures.strict = c.strict;
        p.hit_singles(3);
        ASSERT_EQ(p.state().combo, 3);
        if (!std::isnan(c.ahead)) p.lay_note(4, c.ahead);
        p.key_down(p.key(4));
        p.frame();
        p.key_up(p.key(4));
        p.frame();
        EXPECT_EQ(p.game.figures.empty_presses, c.empty_presses);
        EXPECT_EQ(p.state().combo, c.combo_after);
        EXPECT_EQ(p.state().tinggal, 0) << "the end line's miss counter is left alone";
    }
}

TEST(ScoringStrict, APressOntoALongNotesTrailIsNoEmptyPress) {
    Play p;
    p.game.figures.strict = true;
    // A trail segment already under the tab, its head gone by: pressing collects it.
    p.lay(lane_table[1].sustain, 1, 2);
    p.key_down(p.key(1));
    p.frame();
    p.frame();
    EXPECT_GT(p.state().song(game::SongId::jalan).score, 0);
    EXPECT_EQ(p.game.figures.empty_presses, 0);
}

TEST(ScoringStrict, EveryLanesPressIsJudgedOnItsOwn) {
    Play p;
    p.game.figures.strict = true;
    p.lay_note(0, 2);
    for (int lane = 0; lane < 5; ++lane) p.key_down(p.key(lane));
    p.frame();
    for (int lane = 0; lane < 5; ++lane) p.key_up(p.key(lane));
    p.frame();
    EXPECT_EQ(p.state().dapat, 1);
    EXPECT_EQ(p.game.figures.empty_presses, 4);
    EXPECT_EQ(p.state().combo, 0) << "the four empty presses came after the hit";
}

}  // namespace
