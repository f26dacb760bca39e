// The timed judge on its own: notes and presses in ms against the judgements a player should get.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/timed/judge.hpp"

namespace {

using game::timed::Judge;
using game::timed::Judgement;
using game::timed::Note;
using game::timed::Word;

struct Press {
    int lane;
    double ms;
};

// What the presses gave, in order, as "word@offset" ("miss@-" for a note that passed unhit).
std::vector<std::string> play(const std::vector<Note>& notes, const std::vector<Press>& presses, double end_ms) {
    // A new judge for each call, so no combo or used note carries over between cases.
    Judge judge(notes);
    std::vector<std::string> out;
    // Each entry also ends in "#" and the note's index in the list, and the offset is cut to whole
    // milliseconds: "perfect@40#0". One call to the judge can give several judgements, a passed
    // note's miss before the press's own.
    auto keep = [&](const std::vector<Judgement>& js) {
        for (const Judgement& j : js)
            out.push_back(std::string(game::timed::word_name(j.word)) + "@" +
                          (j.offset_ms ? std::to_string(static_cast<int>(*j.offset_ms)) : "-") + "#" +
                          std::to_string(j.note));
    };
    for (const Press& p : presses) keep(judge.press(p.lane, p.ms));
    // Without this last step, notes still waiting after the final press would never be reported as
    // misses.
    keep(judge.advance(end_ms));
    return out;
}

// Offsets are press minus note, so early is negative: 959 against 1000 gives -41. The cases pin
// the edges from both sides, such as 40 and 41 ms for perfect, and tell an early miss, which
// carries its offset, from a passed note, which has none.
TEST(TimedJudge, PressesAreJudgedByHowFarFromTheNoteTheyCame) {
    struct Case {
        const char* what;
        std::vector<Note> notes;
        std::vector<Press> presses;
        std::vector<std::string> expected;
    };
    const std::vector<Note> one = {{0, 1000}};
    // In the two-note case the press at 1050 is 50 ms from note 0 and 10 ms from note 1. Note 1 is
    // taken, and its judgement comes first because note 0 passes only later. In the tie, 1040 lies
    // 40 ms from both 1000 and 1080.
    const Case cases[] = {
        {"on time", one, {{0, 1000}}, {"perfect@0#0"}},
        {"40 ms late is still perfect", one, {{0, 1040}}, {"perfect@40#0"}},
        {"41 ms early is great", one, {{0, 959}}, {"great@-41#0"}},
        {"80 ms late is great", one, {{0, 1080}}, {"great@80#0"}},
        {"100 ms late is good", one, {{0, 1100}}, {"good@100#0"}},
        {"120 ms early is good", one, {{0, 880}}, {"good@-120#0"}},
        {"133 ms late comes after the note passed", one, {{0, 1133}}, {"miss@-#0"}},
        {"140 ms early is an early miss", one, {{0, 860}}, {"miss@-140#0"}},
        {"160 ms early is an early miss", one, {{0, 840}}, {"miss@-160#0"}},
        {"170 ms early touches nothing; the note passes", one, {{0, 830}}, {"miss@-#0"}},
        {"another lane's press touches nothing", one, {{1, 1000}}, {"miss@-#0"}},
        {"nobody plays: a miss", one, {}, {"miss@-#0"}},
        {"the nearer of two notes is hit, the other passes",
         {{0, 1000}, {0, 1060}},
         {{0, 1050}},
         {"perfect@-10#1", "miss@-#0"}},
        {"a tie goes to the earlier note", {{0, 1000}, {0, 1080}}, {{0, 1040}}, {"perfect@40#0", "miss@-#1"}},
        {"one press takes one note: the second needs its own",
         {{0, 1000}, {0, 1050}},
         {{0, 1000}, {0, 1050}},
         {"perfect@0#0", "perfect@0#1"}},
        {"a chord: each note is judged on its own press",
         {{0, 1000}, {2, 1000}},
         {{0, 990}, {2, 1070}},
         {"perfect@-10#0", "great@70#1"}},
        {"an early miss uses up the note it missed",
         {{0, 1000}},
         {{0, 850}, {0, 1000}},
         {"miss@-150#0"}},
        {"a note that passed is missed before a later press is judged",
         {{0, 1000}, {1, 1500}},
         {{1, 1500}},
         {"miss@-#0", "perfect@0#1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(play(c.notes, c.presses, 5000), c.expected) << c.what;
}

TEST(TimedJudge, ScoreAndMultiplierFollowTheCombo) {
    // Thirty-five notes on one lane, 100 ms apart: the multiplier rises every ten and stops at x4.
    std::vector<Note> notes;
    for (int i = 0; i < 45; ++i) notes.push_back({0, 1000.0 + 100 * i});
    Judge judge(notes);
    double expected = 0;
    for (int i = 0; i < 45; ++i) {
        // Pressed at the note's own time, so each is a perfect worth 50 before the multiplier.
        const auto js = judge.press(0, notes[static_cast<size_t>(i)].ms);
        ASSERT_EQ(js.size(), 1u);
        // A note is scored with the multiplier reached before it: the tenth (i = 9) still earns
        // 50, though the multiplier reads 2 once it is hit, and the eleventh is the first to earn
        // 100.
        expected += 50 * std::min(4, 1 + i / 10);
        EXPECT_EQ(js[0].score, expected) << "note " << i;
        EXPECT_EQ(js[0].combo, i + 1);
        EXPECT_EQ(js[0].multiplier, std::min(4, 1 + (i + 1) / 10));
    }
    // A combo of 45 would give 1 + 45 / 10 = 5 without the cap.
    EXPECT_EQ(judge.multiplier(), 4);

    struct Case {
        const char* what;
        std::vector<Press> presses;
        double score;
        int combo;
    };
    const std::vector<Note> twelve = [] {
        std::vector<Note> n;
        for (int i = 0; i < 12; ++i) n.push_back({0, 1000.0 + 200 * i});
        return n;
    }();
    std::vector<Press> all_but_the_eleventh;
    for (int i = 0; i < 12; ++i)
        if (i != 10) all_but_the_eleventh.push_back({0, 1000.0 + 200 * i});
    std::vector<Press> great_then_early;
    for (int i = 0; i < 11; ++i) great_then_early.push_back({0, 1000.0 + 200 * i + 60});
    great_then_early.push_back({0, 1000.0 + 200 * 11 - 150});
    // Missing the eleventh note loses the x2 before it is used: ten at 50, then the twelfth at 50
    // with a combo of 1. With eleven greats the last one does score double: 350 + 70 = 420.
    const Case cases[] = {
        {"a missed note resets the multiplier", all_but_the_eleventh, 10 * 50 + 50, 1},
        {"greats score 35 each, an early miss breaks the combo", great_then_early, 10 * 35 + 35 * 2, 0},
    };
    for (const Case& c : cases) {
        Judge j(twelve);
        for (const Press& p : c.presses) j.press(p.lane, p.ms);
        // Well past the last note at 3200 ms, so none is left unjudged when the totals are read.
        j.advance(10000);
        EXPECT_EQ(j.score(), c.score) << c.what;
        EXPECT_EQ(j.combo(), c.combo) << c.what;
    }
}

TEST(TimedJudge, LongNotesScoreEveryFrameHeldAndEndWithoutAMissWhenLetGo) {
    const double frame = 1000.0 / 30;
    // The first note's third value is its tail, ten frames after the head. The second note at 2000
    // ms is not reached in the cases below, whose last frame is at 1400 ms, so it adds neither a
    // miss nor to the combo.
    const std::vector<Note> notes = {{1, 1000, 1000 + 10 * frame}, {1, 2000}};
    struct Case {
        const char* what;
        int frames_held;
        double sustain_points;
    };
    const Case cases[] = {
        {"held to the tail: every frame after the head scores", 12, 10 * 5},
        {"let go after four frames: four frames' worth, no miss", 4, 4 * 5},
    };
    for (const Case& c : cases) {
        Judge j(notes);
        j.press(1, 1000);
        // Frames count from 1 because the press has already scored the head. With 12 held, the two
        // beyond the tail add nothing: 50 + 10 * 5 = 100. With 4 held the total is 70.
        for (int k = 1; k <= c.frames_held; ++k) j.hold_frame(1, 1000 + k * frame);
        j.release(1);
        EXPECT_EQ(j.score(), 50 + c.sustain_points) << c.what;
        // Held frames add to the score but not to the combo.
        EXPECT_EQ(j.combo(), 1) << c.what;
        EXPECT_EQ(j.counts().miss, 0) << c.what;
        EXPECT_FALSE(j.holding(1)) << c.what;
    }
    // The frame length is passed in because sustain points are counted per frame held: 50 for the
    // head, 50 for ten frames and 50 for the second note make 150.
    EXPECT_EQ(game::timed::flawless_score(notes, frame), 50 + 10 * 5 + 50);
}

TEST(TimedJudge, StarsComeFromTheScoreAgainstAFlawlessOne) {
    struct Case {
        double score, flawless;
        int stars;
    };
    // 199 and 200 of 1000 stand on either side of the first star. A score above the flawless one
    // still gives five, and a flawless score of 0 gives none whatever the score.
    const Case cases[] = {{0, 1000, 0}, {199, 1000, 0}, {200, 1000, 1}, {599, 1000, 2}, {750, 1000, 4},
                          {900, 1000, 5}, {1200, 1000, 5}, {500, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(game::timed::stars_for(c.score, c.flawless), c.stars) << c.score << " of " << c.flawless;
}

}  // namespace
