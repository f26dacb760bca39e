// Turning an imported chart's notes into the game's notes: where each note stands on the highway,
// and what the game's rules cannot play, moved or dropped and counted.
#pragma once
#include <string>
#include <vector>

#include "game/library/charts.hpp"
#include "runtime/engine/world.hpp"

namespace game::library {

struct Thinning {
    int notes = 0;             // notes placed (chord members count one each), open notes among them
    int opens = 0;             // open notes placed
    int long_notes = 0;
    int chords = 0;            // moments of two or more notes
    int segments = 0;
    int too_close = 0;         // dropped: a lane pressed again sooner than the one-press rule allows
                               // (an open note counts in every lane)
    int sustains_shortened = 0;  // a long note cut short so that the lane's next note can be pressed
    int too_early = 0;         // dropped: in the song's first second
};

struct PlacedChart {
    std::vector<rt::Placement> instances;  // notes, heads and segments in order along the highway, then the end marker
    Thinning counts;
    double end_x = 0;                      // the end-of-song marker
    double room_width = 0;                 // long enough for the end marker and the highway beyond it
    double flawless_score = 0;             // every note and segment hit (milestone bonuses included)
};

// The first second of the music holds no note: the highway is still getting under way.
constexpr double first_note_ms = 1000;
// Two notes of one lane stand at least this far apart (the lane is let go and pressed again).
constexpr double same_lane_gap_px = 16;

// `shift_ms` moves every note later (song.ini's delay and the chart's offset). `audio_ms` is the
// music's length where known (0 otherwise): the end marker stands before the music ends.
// `gap_px` is how close two notes of a lane may stand: the one-press rule's 16 by default; timed
// play tells two presses apart down to 40 ms (timed_gap_px).
PlacedChart place_notes(const std::vector<ChartNote>& notes, double shift_ms, double audio_ms,
                        double gap_px = same_lane_gap_px);
// 40 ms of travel, a hair under so that notes exactly 40 ms apart, rounded to the hundredth of a
// unit they are placed on, are kept.
constexpr double timed_gap_px = 0.040 / 0.01667 - 0.02;

}  // namespace game::library
