// Hits and misses as a player meets them: held keys, two notes in a row, long notes, letting go,
// the miss effect on the music, and chords.
#include <gtest/gtest.h>

#include <set>

#include "game/core/song_table.hpp"
#include "scoring_play.hpp"

namespace {

using scoring_test::Play;
using game::lane_table;

// The key is down before the note exists, so the hit comes from the pressed tab running into the
// note and not from the press itself. A fresh Play for each lane starts the counters from zero,
// which is why every lane can expect the same combo of 1 and score of 70.
TEST(ScoringHits, AKeyHeldBeforeTheNoteArrivesScoresItInEveryLane) {
    const char* bursts[] = {"hijau_warna", "merah_warna", "kuning_warna", "biru_warna", "orange_warna"};
    const char* sparks[] = {"serbuk_hijau", "serbuk_merah", "serbuk_kuning", "serbuk_biru", "serbuk_orange"};
    for (int lane = 0; lane < 5; ++lane) {
        SCOPED_TRACE(lane_table[static_cast<size_t>(lane)].colour);
        Play p;
        p.key_down(p.key(lane));
        p.frame();
        ASSERT_EQ(p.tab_kind(lane), lane_table[static_cast<size_t>(lane)].pressed);
        // The tab gains 2 units on the notes each frame, so 40 units are closed within 20 frames
        // and the limit of 40 leaves room to spare.
        p.lay_note(lane, 40);
        ASSERT_TRUE(p.run_until_true([&] { return p.state().dapat == 1; }, 40));
        EXPECT_EQ(p.state().combo, 1);
        EXPECT_EQ(p.state().song(game::SongId::jalan).score, 70);
        EXPECT_EQ(p.state().song(game::SongId::pusaka).score, 0) << "only the active song gains";
        EXPECT_EQ(p.count(lane_table[static_cast<size_t>(lane)].normal_note), 0);
        EXPECT_EQ(p.tab_kind(lane), lane_table[static_cast<size_t>(lane)].flash);
        EXPECT_EQ(p.count(bursts[lane]), 1);
        EXPECT_EQ(p.count(sparks[lane]), 1);
        EXPECT_EQ(p.judgement_words(), 1);
        // Catches a hit that sets off a burst in a neighbouring lane as well as its own.
        for (int other = 0; other < 5; ++other) {
            if (other == lane) continue;
            EXPECT_EQ(p.count(bursts[other]), 0) << "burst of lane " << other;
        }
    }
}

// A hit uses up the press: the tab goes from pressed to flash to released, and a key that merely
// stays down does not press it again. The notes lie 30 units apart, which is 15 frames of travel,
// so the second one meets a tab that has already come back up.
TEST(ScoringHits, TwoNotesOfOneLaneWithTheKeyHeldScoreOnlyTheFirst) {
    Play p;
    p.key_down(p.key(1));
    p.frame();
    p.lay_note(1, 30);
    p.lay_note(1, 60);
    // Waiting for the miss means that both notes are settled before the counters are read.
    ASSERT_TRUE(p.run_until_true([&] { return p.state().tinggal == 1; }, 80));
    EXPECT_EQ(p.state().dapat, 1);
    EXPECT_EQ(p.state().song(game::SongId::jalan).score, 70);
    EXPECT_EQ(p.state().combo, 0) << "the second note passed the released tab and was missed";
    EXPECT_EQ(p.tab_kind(1), lane_table[1].released) << "the flash came back up although the key is held";
}

// The tab moves 2 before the overlaps are judged, so the notes laid at 5 and 1 stand at 3 and -1
// when the press counts, both within reach. One press may take only one of them, and position has
// to decide which.
TEST(ScoringHits, APressOverTwoNotesTakesTheRearmostAndFlashes) {
    Play p;
    // Laid far one first, so that creation order and position disagree.
    rt::Instance& far = p.lay_note(2, 5);
    p.lay_note(2, 1);
    // The id is copied while the note is known to be alive, because the frame below may destroy
    // either note and leave the reference dangling.
    const rt::InstanceId far_id = far.id;
    p.key_down(p.key(2));
    p.frame();
    EXPECT_EQ(p.state().dapat, 1);
    EXPECT_EQ(p.state().combo, 1);
    EXPECT_EQ(p.tab_kind(2), lane_table[2].flash);
    ASSERT_EQ(p.count("obj_yellow"), 1);
    EXPECT_EQ(p.first("obj_yellow")->id, far_id) << "the note further along stays for the next press";
}

// Only the pressed form of the tab collects notes, so a note that comes and goes during the flash
// is lost whatever the player does with the key.
TEST(ScoringHits, ANoteUnderTheTabOnlyWhileItFlashesCannotBeHit) {
    Play p;
    p.lay_note(2, 2);
    p.key_down(p.key(2));
    p.frame();
    ASSERT_EQ(p.state().dapat, 1);
    ASSERT_EQ(p.tab_kind(2), lane_table[2].flash);
    // Laid under the flashing tab; let go and pressed again at once, and held.
    p.lay_note(2, 1);
    // The release and the new press need a frame each to be seen as two events. After both frames
    // the note stands at 1 - 2 * 2 = -3, near enough for a released tab to have taken it, so it is
    // the flash that blocks the hit.
    p.key_up(p.key(2));
    p.frame();
    p.key_down(p.key(2));
    p.frame();
    EXPECT_EQ(p.tab_kind(2), lane_table[2].flash) << "a press during the flash changes nothing";
    ASSERT_TRUE(p.run_until_true([&] { return p.state().tinggal == 1; }, 40)) << "the end line never met it";
    EXPECT_EQ(p.state().dapat, 1);
    EXPECT_EQ(p.state().combo, 0);
    EXPECT_EQ(p.state().song(game::SongId::jalan).score, 70);
}

// The head alone counts as a hit, while the head and each segment bring 70 points and a fire: with
// 4 segments that is 5 * 70 = 350 points and 5 fires, but a combo of 1.
TEST(ScoringHits, ALongNoteHeldToItsEndIsOneHitWithPointsAndAFireForEachPiece) {
    // How far the fire stands from the tab in y, by lane.
    const double offsets[] = {2, 1, 0, -0.5, -1.5};
    constexpr int segments = 4;
    for (int lane = 0; lane < 5; ++lane) {
        const game::Lane& l = lane_table[static_cast<size_t>(lane)];
        SCOPED_TRACE(l.colour);
        Play p;
        p.key_down(p.key(lane));
        p.frame();
        p.lay(l.long_head, lane, 30);
        for (int k = 1; k <= segments; ++k) p.lay(l.sustain, lane, 30 + k * layout::sustain_step);
        std::set<rt::InstanceId> fires;
        bool placed_right = true;
        // A fixed number of frames instead of a stop condition, so that a surplus fire or a late
        // miss would also show up.
        for (int i = 0; i < 60; ++i) {
            p.frame();
            p.world->each("obj_fire2", [&](rt::Instance& fire) {
                // insert reports true only for an id not met before, so each fire is checked once,
                // in its first frame. In later frames the tab has moved on and the distance of 5
                // need not hold any more.
                if (fires.insert(fire.id).second) {
                    // Seen first in the frame it was made: 5 behind the tab, shifted across.
                    placed_right = placed_right && fire.x == p.tab(lane).x - 5 &&
                                   fire.y == p.tab(lane).y + offsets[lane];
                }
            });
        }
        EXPECT_EQ(p.state().dapat, 1);
        EXPECT_EQ(p.state().combo, 1);
        EXPECT_EQ(p.state().tinggal, 0);
        EXPECT_EQ(p.state().song(game::SongId::jalan).score, 70 * (segments + 1));
        EXPECT_EQ(fires.size(), static_cast<size_t>(segments + 1));
        EXPECT_TRUE(placed_right);
        EXPECT_EQ(p.tab_kind(lane), l.pressed) << "a long note does not end the press";
        EXPECT_EQ(p.count(l.sustain), 0);
    }
}

// Segments that reach the end line are removed without touching tinggal or the combo, unlike
// normal notes and heads. Of the six segments here two are collected and four are left to the end
// line.
TEST(ScoringHits, LettingGoHalfwayLosesTheRestWithoutAMiss) {
    const game::Lane& l = lane_table[3];
    Play p;
    p.key_down(p.key(3));
    p.frame();
    p.lay(l.long_head, 3, 30);
    for (int k = 1; k <= 6; ++k) p.lay(l.sustain, 3, 30 + k * layout::sustain_step);
    // The score is looked at before every frame, so the key is let go straight after the second
    // segment: 70 for the head and 2 * 70 for the segments make 210.
    ASSERT_TRUE(p.run_until_true([&] { return p.state().song(game::SongId::jalan).score == 3 * 70; }, 60)) << "head and two segments";
    p.key_up(p.key(3));
    p.frame();
    ASSERT_TRUE(p.run_until_true([&] { return p.count(l.sustain) == 0; }, 80)) << "the end line clears the rest";
    EXPECT_EQ(p.state().song(game::SongId::jalan).score, 3 * 70);
    EXPECT_EQ(p.state().dapat, 1);
    EXPECT_EQ(p.state().combo, 1);
    EXPECT_EQ(p.state().tinggal, 0);
}

// Gain lines of the trace of the last frame run, by value.
int gain_lines(Play& p, const std::string& value) {
    int n = 0;
    // The closing brace pins down the whole number, so that "1" does not also match 10 or 1.5. The
    // trace grows until it is cleared, so the caller has to clear it before the frame it wants to
    // count.
    for (const std::string& line : p.lines_with("\"op\":\"gain\""))
        if (line.find("\"value\":" + value + "}") != std::string::npos) ++n;
    return n;
}

// suara switches the miss effect on. The note is laid 10 units behind the tab, out of its reach,
// so only the end line can settle it.
TEST(ScoringHits, AMissWithTheMissEffectOnDropsTheMusicUntilTheNextHit) {
    Play p;
    p.state().suara = 1;
    p.lay_note(0, -10);
    for (int i = 0; i < 30 && p.state().tinggal == 0; ++i) {
        // Cleared before every frame, so that the loop leaves exactly the trace of the frame in
        // which the miss happened.
        p.clear_trace();
        p.frame();
    }
    ASSERT_EQ(p.state().tinggal, 1);
    EXPECT_EQ(p.state().combo, 0);
    // Every song sound at once, the charted part of the song played too: the whole music drops.
    EXPECT_EQ(gain_lines(p, "0.1"), static_cast<int>(game::song_sounds.size()) + 1);
    for (const char* sound : game::song_sounds)
        EXPECT_EQ(p.count_lines(std::string("\"sound\":\"") + sound + "\",\"value\":0.1"), 1) << sound;
    EXPECT_EQ(p.count_lines("\"sound\":\"diujung_jalan_charted\",\"value\":0.1"), 1);

    // Without this the gain lines of the miss would still be in the trace when the hit is counted.
    p.clear_trace();
    p.lay_note(1, 2);
    p.key_down(p.key(1));
    p.frame();
    ASSERT_EQ(p.state().dapat, 1);
    EXPECT_EQ(gain_lines(p, "1"), static_cast<int>(game::song_sounds.size()) + 1) << "the hit brings the music back";
}

TEST(ScoringHits, AMissWithTheMissEffectOffLeavesTheMusicAlone) {
    Play p;
    p.state().suara = 0;
    // A combo above zero makes the reset visible: the miss breaks it even though the effect is
    // off.
    p.state().combo = 5;
    p.lay_note(4, -10);
    for (int i = 0; i < 30 && p.state().tinggal == 0; ++i) p.frame();
    EXPECT_EQ(p.state().tinggal, 1);
    EXPECT_EQ(p.state().combo, 0);
    // The trace has not been cleared since the room was made ready, so this covers every frame up
    // to the miss.
    EXPECT_EQ(p.count_lines("\"op\":\"gain\""), 0);
}

// Five heads and five normal notes, all laid behind the tabs, give 10 misses. The score starts at
// 500 because a deduction from zero could go unnoticed if the score were held at zero.
TEST(ScoringHits, TheEndLineMeetsLongNoteHeadsInEveryLaneAndNeverLowersTheScore) {
    Play p;
    p.state().song(game::SongId::jalan).score = 500;
    for (int lane = 0; lane < 5; ++lane) {
        p.lay(lane_table[static_cast<size_t>(lane)].long_head, lane, -10);
        p.lay_note(lane, -12);
    }
    ASSERT_TRUE(p.run_until_true([&] { return p.state().tinggal == 10; }, 40));
    EXPECT_EQ(p.world->count("normal_notes") + p.world->count("long_note_heads"), 0);
    EXPECT_EQ(p.state().song(game::SongId::jalan).score, 500);
    EXPECT_EQ(p.state().dapat, 0);
}

TEST(ScoringHits, SeveralHitsInOneFrameAllCountAndLeaveOneWord) {
    Play p;
    p.state().combo = 4;
    for (int lane : {0, 2, 4}) p.lay_note(lane, 2);
    // All three keys go down before the one frame is run, so the hits fall into the same frame:
    // the combo goes from 4 to 7 and the score to 3 * 70 = 210.
    for (int lane : {0, 2, 4}) p.key_down(p.key(lane));
    p.frame();
    EXPECT_EQ(p.state().dapat, 3);
    EXPECT_EQ(p.state().combo, 7);
    EXPECT_EQ(p.state().song(game::SongId::jalan).score, 210);
    EXPECT_EQ(p.judgement_words(), 1);
    EXPECT_EQ(p.count("hijau_warna") + p.count("kuning_warna") + p.count("orange_warna"), 3);
    EXPECT_EQ(p.count("serbuk_hijau") + p.count("serbuk_kuning") + p.count("serbuk_orange"), 3);
}

TEST(ScoringHits, EveryJudgementWordComesUpAndANewHitReplacesTheOld) {
    Play p;
    std::set<std::string> seen;
    // hit_singles lays every note the same 2 units ahead, so all hits have the same timing and the
    // different words cannot be grades of it.
    for (int i = 0; i < 30; ++i) {
        p.hit_singles(1);
        // At most one and not exactly one, because hit_singles runs on until the tab is released
        // and the word may have gone by then.
        EXPECT_LE(p.judgement_words(), 1);
        for (const char* w : {"good", "great", "perfect"})
            if (p.count(w) == 1) seen.insert(w);
    }
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
