// Charts from scores: picking the cues a song's chart plays, laying them over the five lanes, long
// notes with their sustain segments, and writing the chart file.
#pragma once
#include <string>
#include <vector>

#include "music.hpp"

namespace chart {

enum class Kind { normal, head, segment, end };

struct Entry {
    double x, y;
    int lane;  // 0 green .. 4 orange; -1 for the end marker
    Kind kind;
    double t = 0;   // music time of the note (of the head for a segment)
    int midi = 0;   // the pitch it stands for; 0 for a drum accent
    int part = -1;  // index of the score part it lies in
    bool partner = false;  // a chord's added note (the first note of a chord follows the melody)
};

struct Chart {
    std::vector<Entry> entries;  // in order along the highway
    int notes = 0;               // normal notes and long-note heads
    int segments = 0;
    int chords = 0;
    long flawless = 0;    // every note, every segment, every milestone of the full combo
    long tenth_miss = 0;  // every tenth note missed (segments all collected)
};

// The chart of a score in a style. Throws std::runtime_error when the style cannot be met.
Chart build(const music::Score& score, const music::ChartStyle& style);

// The figures of a chart a player feels: how dense, how long it rests, what it asks of the hands.
struct Figures {
    int notes = 0, chords = 0, three_chords = 0, long_notes = 0, segments = 0, lanes_used = 0;
    double span_s = 0, per_second = 0, peak_2s = 0, longest_rest_s = 0, first_note_s = 0;
};
Figures figures(const Chart& c);

// The two score figures of a chart, counted the way the game counts them.
void score_chart(Chart& c);

// The chart file's text: sections instance_0 .. instance_N with name, X and Y.
std::string to_ini(const Chart& c);

// The object kind of an entry.
const char* kind_name(const Entry& e);

}  // namespace chart
