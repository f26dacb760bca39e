// Timed play in the song room: the judge fed with the room's notes and every press at its own
// time, and its judgements turned into score, words, sounds and trace lines.
#pragma once
#include <string_view>
#include <vector>

#include "game/core/game.hpp"
#include "game/core/layout.hpp"
#include "game/timed/judge.hpp"
#include "runtime/engine/catalogue.hpp"

namespace game::timed {

// The highway is the clock: a note's time is when the tabs are level with it, in the music's
// seconds (which the music sync keeps in step, the audio delay included).
constexpr double ms_at_x(double x) { return (x - layout::tab_x) * layout::seconds_per_pixel * 1000; }
constexpr double frame_ms = layout::pixels_per_frame * layout::seconds_per_pixel * 1000;

struct Run {
    explicit Run(std::vector<Note> notes) : judge(std::move(notes)) {}
    Judge judge;
    std::vector<rt::InstanceId> note_ids;                // per note of the judge: its instance
    std::vector<std::vector<rt::InstanceId>> segments;   // per note: a long note's segments, in order
    std::vector<std::vector<double>> segment_x;
    double judged_points = 0;  // points of the words so far, without the multiplier (accuracy)
    int judged = 0;
    // The last judgement shown: which word, early or late, and when (frame).
    Word last_word = Word::perfect;
    int last_side = 0;  // -1 early, +1 late, 0 neither
    long last_frame = -1000;
};

// The notes of the room as it stands (every note kind, asleep or not), as the judge's notes; the
// open note's kinds give notes of open_lane.
std::vector<Note> notes_of_room(rt::World& w, const LaneKindsTable& lanes, const LaneKinds& open,
                                std::vector<rt::InstanceId>* ids = nullptr,
                                std::vector<std::vector<rt::InstanceId>>* segments = nullptr,
                                std::vector<std::vector<double>>* segment_x = nullptr);

// The notes of a chart file's text (its instance sections, as the loader places them), as the
// judge's notes; and the score of their flawless timed run.
std::vector<Note> notes_of_chart(std::string_view chart_text);
double flawless_score_of_chart(std::string_view chart_text);
// The same of notes already placed (a song folder's chart placed for timed play).
std::vector<Note> notes_of_placements(const std::vector<rt::Placement>& placed);
double flawless_score_of_placements(const std::vector<rt::Placement>& placed);

// The song room starts a timed run: its judge and what draws it.
void start_run(rt::World& w, Game& g);
// The room's notes have been laid again (a practised section going round): the judge takes them
// anew, the accuracy so far kept.
void restart_notes(rt::World& w, Game& g);
// The built-in player in timed play: presses each note on its time, holds long notes to the tail.
void autoplay_step(rt::Frame& f, Game& g);
// Accuracy so far, in percent: the words' points against PERFECT for every note judged.
double accuracy_percent(const Run& r);

void register_timed(rt::World& w, Game& g);
void register_timed_hud(rt::World& w, Game& g);

}  // namespace game::timed
