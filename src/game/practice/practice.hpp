// Practice: a song slowed down (its music time-stretched, its pitch kept, the highway with it), one
// section looped with a count-in, or the whole song to its results; a practice play stores no best.
#pragma once
#include "game/highway/lanes.hpp"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/practice/sections.hpp"
#include "runtime/engine/kind.hpp"

namespace rt {
class World;
class Renderer;
}

namespace game {
struct Game;
struct Names;
struct SongEntry;
}  // namespace game

namespace game::practice {

constexpr int min_speed_percent = 50;
constexpr int max_speed_percent = 100;
constexpr int speed_step_percent = 5;
// A looped section starts this long before its first beat (in the song's time), counted in
// 3, 2, 1 over the highway, and goes round again this long after its end.
constexpr double count_in_seconds = 2;
constexpr double loop_tail_seconds = 0.5;

// 50 to 100 in steps of 5 ("75" or "75%"); nothing for anything else.
std::optional<int> parse_speed_percent(std::string_view text);

// What the next songs started play as: chosen on the practice chooser (a section and a speed), or
// given on the command line (--practice, --speed).
struct Choice {
    bool chosen = false;     // by the chooser, for the song it starts (and its restarts)
    int speed_percent = 100;
    std::optional<size_t> section;  // the chooser's; nothing: the whole song
    // The chooser open now: its song, that song's sections, and the line selected (0: the whole
    // song, then the sections).
    const SongEntry* song = nullptr;
    std::vector<Section> sections;
    size_t selected = 0;
};

// What practice plays move, clear and lay, taken as the kinds are defined.
struct Refs {
    std::vector<rt::KindRef> moving;                       // the highway's moving parts, which jump as one
    std::array<rt::KindRef, note_kinds.size()> notes{};    // every kind of note
    rt::KindRef window, end_marker, run;                   // the activation window, the chart's end, the play
    rt::RoomRef chooser;
};

// A note of a looped section, as the chart placed it: laid again each round.
struct LoopNote {
    rt::KindId kind;
    double x, y;
};

// The play going on.
struct Play {
    bool active = false;  // a section, or a speed under 100 %
    int speed_percent = 100;
    double speed = 1;
    const SongEntry* song = nullptr;
    std::optional<Section> loop;
    std::vector<LoopNote> notes;
    int rounds = 0;       // times the loop has gone round
};

// The speed the highway and the music run at: the practice play's, else 1.
double speed(const Game& g);

// The sections of one of the five songs at the level it is played at, or of the song folder chosen.
std::vector<Section> sections_of(rt::World& w, const Game& g, const SongEntry& song);

// The song room starts: the play becomes a practice play if a section or a speed says so (not
// while a replay is watched); the song's music is set to its speed.
void song_starts(rt::World& w, Game& g, const SongEntry& song);

// Opens the practice chooser for `song` (a song folder once the library has chosen it).
void open_chooser(rt::World& w, Game& g, const SongEntry& song);
// The song list is entered: its PLAY buttons play the songs as they are again.
void leave_chooser_choice(Game& g);

// The PRACTICE button of a song list row, and how it is drawn: a small plate with its word.
struct ButtonBox {
    double left, top, right, bottom;
};
constexpr const char* practice_word = "PRACTICE";
void draw_practice_button(rt::Renderer& d, const Names& n, const ButtonBox& b, double alpha);

// The chooser's room and the kind that draws it and takes its keys and taps.
constexpr const char* chooser_room = "practice_chooser";
constexpr const char* chooser_kind = "practice_chooser_screen";

// The kinds practice uses.
void register_practice(rt::World& w, Game& g);

}  // namespace game::practice
