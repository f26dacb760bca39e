// Imported charts: the notes a song folder's notes.mid or notes.chart holds, per difficulty, with
// their times in milliseconds from the tempo map.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/library/song_ini.hpp"

namespace game::library {

enum class Difficulty { easy = 0, medium = 1, hard = 2, expert = 3 };
inline constexpr std::array<const char*, 4> difficulty_names = {"easy", "medium", "hard", "expert"};
inline constexpr std::array<const char*, 4> difficulty_labels = {"EASY", "MEDIUM", "HARD", "EXPERT"};

// A chart's moments are counted in ticks; `ticks_per_beat` of them make a quarter note.
struct TempoChange {
    std::uint64_t tick = 0;
    double us_per_beat = 500000;  // 120 beats a minute
};

// Ticks to milliseconds through a list of tempo changes (sorted by tick; the first change applies
// from tick 0 whatever its own tick).
class TempoMap {
public:
    TempoMap() = default;
    TempoMap(double ticks_per_beat, std::vector<TempoChange> changes);
    double ms_at(std::uint64_t tick) const;
    double ticks_per_beat() const { return ticks_per_beat_; }

private:
    struct Segment {
        std::uint64_t tick;
        double ms;          // the time at `tick`
        double ms_per_tick;
    };
    double ticks_per_beat_ = 192;
    std::vector<Segment> segments_;
};

// An open note: played with no fret, so a press of any lane takes it (and any lane held holds a
// long one). It stands across the five lanes.
constexpr int open_lane = 5;

struct ChartNote {
    double ms = 0;
    int lane = 0;            // 0 green .. 4 orange, or open_lane
    double sustain_ms = 0;   // 0: a normal note; otherwise a long note held this long
};

// A named part of the song that a chart marks where it begins (.chart `section` events, MIDI
// `[section ...]` texts), for practising it on its own.
struct ChartSection {
    std::string name;
    double ms = 0;
};
// A chart's section as its reader finds it, before the tempo map.
struct RawSection {
    std::uint64_t tick = 0;
    std::string name;
};
// A reader keeps at most this many sections, each name at most this long.
constexpr size_t most_sections = 1000;
constexpr size_t longest_section_name = 64;

// What a reader found. `error` is empty when the file could be read as a chart at all.
struct ReadChart {
    std::array<std::vector<ChartNote>, 4> parts;  // by Difficulty, sorted by time then lane
    int far_notes_dropped = 0;                    // past the longest song the game plays
    double offset_ms = 0;                         // .chart Offset: the notes stand this much later
    SongInfo names;                               // .chart [Song]: Name, Artist, Album, Genre, Year, Charter
    std::string error;
    std::vector<std::string> warnings;            // what was tolerated (a lying track length, tempo 0, ...)
    std::vector<ChartSection> sections;           // sorted by time; empty where the chart marks none
    TempoMap tempo;                               // the chart's own, for bars where it marks no sections
    bool has(Difficulty d) const { return !parts[static_cast<size_t>(d)].empty(); }
};

// Notes beyond this time are dropped: no song the game plays is longer.
constexpr double longest_song_ms = 30.0 * 60 * 1000;
// A song's delay or a chart's offset beyond ten minutes either way is taken for a mistake and
// ignored: it would put every note past the music, and far enough along the highway that the
// notes' places lose their precision.
constexpr double longest_shift_ms = 10.0 * 60 * 1000;
// A sustain shorter than a third of a beat is a normal note.
constexpr double shortest_sustain_beats = 1.0 / 3.0;
// A reader takes at most this many notes per difficulty; the rest are dropped with a warning.
constexpr size_t most_notes_per_part = 200000;

// A note as a reader finds it, before the tempo map: its tick, lane and length in ticks.
struct RawNote {
    std::uint64_t tick = 0;
    int lane = 0;  // as ChartNote's
    std::uint64_t length = 0;
};
// Times the raw notes of each difficulty through the map: one note per tick and lane (the longest
// wins), sustains shorter than a third of a beat dropped, sorted by time then lane; notes past the
// longest song are dropped and counted.
void finish_parts(ReadChart& out, std::array<std::vector<RawNote>, 4>& raw, const TempoMap& map);

// Times the raw sections through the map into `out.sections`, sorted by time (one per moment, the
// first given), the names trimmed and cut to their longest; those past the longest song dropped.
void finish_sections(ReadChart& out, std::vector<RawSection>& raw, const TempoMap& map);
// The name of a section event's text, "section Intro" or "[section Intro]" (`prc_intro` too), or
// empty where the text is not a section.
std::string section_name_of(std::string_view text);

ReadChart read_midi_chart(std::string_view bytes);
ReadChart read_text_chart(std::string_view text);

}  // namespace game::library
