// Imported notes on the highway: where they stand, long notes and their segments, and what the
// game's rules cannot play, dropped or shortened and counted.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "game/core/layout.hpp"
#include "game/library/placement.hpp"
#include "game/library/play.hpp"
#include "game/library/song_folder.hpp"
#include "library_support.hpp"

namespace {

using namespace game::library;

int count_kind(const PlacedChart& p, const std::string& kind) {
    int n = 0;
    // A match adds one, as true counts as 1. The whole name has to be equal.
    for (const auto& i : p.instances) n += i.kind == kind;
    return n;
}

TEST(LibraryPlacement, NotesStandWhereTheTabsReachAtTheirTimeShiftedByTheDelay) {
    // A note is its time in milliseconds, its lane and its held length, 0 for a normal note.
    const std::vector<ChartNote> notes = {{2000, 0, 0}, {3000, 2, 0}, {3000, 4, 0}};
    // The delay is added to the note's time, so -500 brings the first note to 1.5 seconds. That is
    // still past the first second, where notes are dropped, so all three stay placed.
    for (double delay : {0.0, 250.0, -500.0}) {
        const PlacedChart p = place_notes(notes, delay, 0);
        ASSERT_EQ(p.counts.notes, 3);
        EXPECT_NEAR(p.instances[0].x, layout::note_x_for_seconds((2000 + delay) / 1000), 0.01) << delay;
        EXPECT_EQ(p.instances[0].kind, "obj_green");
        EXPECT_EQ(p.instances[0].y, layout::lane_y[0]);
        // The chord: both notes at one x, in lane order.
        EXPECT_EQ(p.instances[1].x, p.instances[2].x);
        EXPECT_EQ(p.instances[1].kind, "obj_yellow");
        EXPECT_EQ(p.instances[2].kind, "obj_orange");
        EXPECT_EQ(p.counts.chords, 1);
        // The instance that ends the chart comes last and lies beyond the last note.
        EXPECT_EQ(p.instances.back().kind, "obj_pindah_room");
        EXPECT_GT(p.instances.back().x, p.instances[2].x);
    }
}

TEST(LibraryPlacement, ALongNoteIsAHeadWithSegmentsToItsEnd) {
    // One second held: 60 pixels of travel, six segments ten apart.
    const PlacedChart p = place_notes({{2000, 1, 1000}}, 0, 0);
    EXPECT_EQ(count_kind(p, "merah_panjang"), 1);
    // Segments stand at 10, 20, 30, 40 and 50 from the head. A sixth at 60 would lie just past the
    // 59.99 that the note lasts.
    EXPECT_EQ(count_kind(p, "garis_merah"), 5);  // 1 s is 59.99 px at 0.01667 s a pixel
    EXPECT_EQ(p.counts.long_notes, 1);
    EXPECT_NEAR(p.instances[1].x - p.instances[0].x, layout::sustain_step, 1e-9);
    // Every note and segment scores 70.
    EXPECT_EQ(p.flawless_score, 70.0 * 6);
}

TEST(LibraryPlacement, WhatTheRulesCannotPlayIsCounted) {
    struct Case {
        const char* what;
        std::vector<ChartNote> notes;
        int placed, too_close, shortened, too_early;
    };
    // The gap is measured from the last note placed, not from one that was dropped: 2100 is too
    // close to 2000 and goes, 2200 is then 200 ms from 2000 and stays, and 2300 goes again. The
    // first second ends at 1000 exactly, so 999 is dropped and 1000 is played.
    const Case cases[] = {
        {"one lane 100 ms apart: every other note goes", {{2000, 0, 0}, {2100, 0, 0}, {2200, 0, 0}, {2300, 0, 0}}, 2, 2, 0, 0},
        {"other lanes 100 ms apart all stay", {{2000, 0, 0}, {2100, 1, 0}, {2200, 2, 0}, {2300, 3, 0}}, 4, 0, 0, 0},
        {"a long note is cut short before the lane's next note", {{2000, 2, 2000}, {3000, 2, 0}}, 2, 0, 1, 0},
        {"notes in the first second go", {{0, 0, 0}, {999, 1, 0}, {1000, 2, 0}}, 1, 0, 0, 2},
    };
    for (const Case& c : cases) {
        const PlacedChart p = place_notes(c.notes, 0, 0);
        EXPECT_EQ(p.counts.notes, c.placed) << c.what;
        EXPECT_EQ(p.counts.too_close, c.too_close) << c.what;
        EXPECT_EQ(p.counts.sustains_shortened, c.shortened) << c.what;
        EXPECT_EQ(p.counts.too_early, c.too_early) << c.what;
    }
    // After the cut the long note's last segment leaves the gap before the next note.
    const PlacedChart cut = place_notes(cases[2].notes, 0, 0);
    double last_segment = -1e9, next_note = 0;
    for (const auto& i : cut.instances) {
        if (i.kind == "garis_kuning") last_segment = std::max(last_segment, i.x);
        if (i.kind == "obj_yellow") next_note = i.x;
    }
    // The cut has to leave the same gap between the last segment and the next note as two notes in
    // one lane need.
    EXPECT_GE(next_note - last_segment, same_lane_gap_px);
}

// The one-press rule at its edge: a lane's next note exactly the rule's distance after the note
// before it (or after a long note's last segment) stays as it is; a pixel, or a hundredth of
// one, closer and it cannot be pressed again in time.
TEST(LibraryPlacement, TheSameLaneGapHoldsAtExactlyItsDistanceAndNotUnder) {
    const double first_x = std::round(layout::note_x_for_seconds(2.0));
    auto ms_at = [](double x) { return layout::seconds_for_note_x(x) * 1000; };
    struct Case {
        const char* what;
        double held_px;  // the first note's length held (0: a normal note)
        double next_px;  // where the lane's next note stands, after the first
        int placed, too_close, shortened, segments;
    };
    const Case cases[] = {
        {"two notes exactly the gap apart both stay", 0, same_lane_gap_px, 2, 0, 0, 0},
        {"one pixel under the gap drops the second", 0, same_lane_gap_px - 1, 1, 1, 0, 0},
        {"a hundredth of a pixel under drops it too", 0, same_lane_gap_px - 0.01, 1, 1, 0, 0},
        // Held 35 pixels: three segments, the last 30 pixels after the head.
        {"the gap after a long note's last segment keeps it whole", 35, 30 + same_lane_gap_px, 2, 0, 0, 3},
        {"a hundredth under cuts it by a segment", 35, 30 + same_lane_gap_px - 0.01, 2, 0, 1, 2},
    };
    for (const Case& c : cases) {
        const double first_ms = ms_at(first_x);
        const double held_ms = c.held_px > 0 ? ms_at(first_x + c.held_px) - first_ms : 0;
        const PlacedChart p = place_notes({{first_ms, 3, held_ms}, {ms_at(first_x + c.next_px), 3, 0}}, 0, 0);
        EXPECT_EQ(p.counts.notes, c.placed) << c.what;
        EXPECT_EQ(p.counts.too_close, c.too_close) << c.what;
        EXPECT_EQ(p.counts.sustains_shortened, c.shortened) << c.what;
        EXPECT_EQ(p.counts.segments, c.segments) << c.what;
        EXPECT_EQ(count_kind(p, "obj_blue") + count_kind(p, "biru_panjang"), c.placed) << c.what;
    }
}

TEST(LibraryPlacement, TheFlawlessScoreCountsMilestonesAChordStepsOver) {
    std::vector<ChartNote> singles, with_chord;
    // Going round the five lanes keeps notes of one lane 2.5 seconds apart, so none is dropped as
    // too close and the scores depend on the combo alone.
    for (int i = 0; i < 20; ++i) singles.push_back({2000.0 + 500 * i, i % 5, 0});
    // Nineteen singles, then a chord: the combo steps from 19 to 21 over the milestone.
    for (int i = 0; i < 19; ++i) with_chord.push_back({2000.0 + 500 * i, i % 5, 0});
    with_chord.push_back({20000, 0, 0});
    with_chord.push_back({20000, 3, 0});
    // Twenty singles reach a combo of exactly 20 and earn the bonus: 1400 + 1000 = 2400. The chord
    // adds two at once, so 20 is never met and 21 notes give only 1470, less for one note more.
    EXPECT_EQ(place_notes(singles, 0, 0).flawless_score, 20 * 70 + 1000);
    EXPECT_EQ(place_notes(with_chord, 0, 0).flawless_score, 21 * 70);
}

TEST(LibraryPlacement, AFolderTellsOfAudioOfAnotherLength) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "library_placement_folder";
    // Clears what an earlier run may have left, as the folder's name is fixed.
    fs::remove_all(dir);
    library_test::write_file(dir / "song.ini", "[song]\nname=Lengths\nartist=Tester\n");
    library_test::write_file(dir / "notes.chart", "[ExpertSingle]\n{\n  1920 = N 0 0\n  38400 = N 1 0\n}\n");
    // The two audio files differ in length for the first notice, and the chart's second note lies
    // far out for the second.
    library_test::write_file(dir / "song.wav", library_test::sine_wav(4));
    library_test::write_file(dir / "guitar.wav", library_test::sine_wav(8));
    const SongFolder s = load_song_folder(dir.string());
    EXPECT_EQ(s.error, "");
    ASSERT_EQ(s.audio.size(), 2u);
    // Notices do not stop the folder from loading: the error stays empty, and the report still has
    // both notes placed, the late one included.
    ASSERT_EQ(s.notices.size(), 2u);
    EXPECT_NE(s.notices[0].find("differ in length"), std::string::npos);
    EXPECT_NE(s.notices[1].find("past the end of the audio"), std::string::npos);
    EXPECT_NE(check_report(s).find("expert: 2 in the chart, 2 placed"), std::string::npos) << check_report(s);

    fs::remove(dir / "notes.chart");
    EXPECT_EQ(load_song_folder(dir.string()).error, "no notes.mid or notes.chart");
    // The name in capitals is found as well: the error changes from a missing chart to an
    // unreadable one.
    library_test::write_file(dir / "NOTES.CHART", "garbage");
    EXPECT_NE(load_song_folder(dir.string()).error.find("not a chart file"), std::string::npos);
}

}  // namespace

namespace {

TEST(LibraryPlacement, StarsAtTwentyFortySixtySeventyFiveAndNinetyPercentOfFlawless) {
    struct Case {
        double best;
        int stars;
    };
    // Scores just below and exactly on a limit show that reaching it is enough: with a flawless
    // 10000, 7499 earns three stars and 7500 four.
    const Case cases[] = {{0, 0}, {1999, 0}, {2000, 1}, {3999, 1}, {4000, 2}, {6000, 3},
                          {7499, 3}, {7500, 4}, {8999, 4}, {9000, 5}, {10000, 5}};
    for (const Case& c : cases) EXPECT_EQ(game::library::imported_stars(c.best, 10000), c.stars) << c.best;
    // There is no share of a flawless score of zero, so any best score gets no stars.
    EXPECT_EQ(game::library::imported_stars(500, 0), 0);  // a chart without notes earns none
}

}  // namespace
