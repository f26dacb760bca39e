// The level each of the five songs is played at (its default one unless the player chose another
// on the song list, kept in play.ini), and the best scores and star bounds of the other levels.
// The default levels keep the songs' own best-score globals, files and fixed star bounds, so that
// a player who never picks another level sees the game as it always was. The choice and the bests
// are values of each song's row (SongRow); what is here is what a run and the data need.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "game/core/levels.hpp"
#include "runtime/storage/storage.hpp"

namespace rt {
class World;
}

namespace game {

struct Game;
struct GameState;
struct SongEntry;

constexpr const char* levels_section = "levels";           // in play.ini: song key = level name
constexpr const char* level_best_file = "level_best.ini";  // section: song key; key: level name

constexpr size_t level_songs = levels::default_level.size();

struct SongLevels {
    // --difficulty with --room: that song's room plays this level for the whole run.
    int forced_song = -1, forced_level = -1;
    // The level of the song being played, or just ended; set as its room starts.
    int playing = -1;
    // Each level's flawless score, measured from its chart file when first needed (0: not yet).
    std::array<std::array<double, levels::count>, level_songs> flawless{};
    // And of its flawless timed run, likewise.
    std::array<std::array<double, levels::count>, level_songs> timed_flawless{};
};

inline bool is_default_level(size_t song, int level) {
    return song < level_songs && level == levels::default_level[song];
}

// The index in song_table of one of the five songs, or level_songs for any other entry.
size_t level_song_index(const SongEntry* song);

// The level chosen for one of the five songs (song_table index): the default unless one was.
int chosen_level(const GameState& s, size_t song);
// The level its room plays: the chosen one, or the one --difficulty gave with --room.
int level_played(const Game& g, size_t song);

// The chart file of a song's level.
std::string level_chart_file(size_t song, int level);

// Every note, sustain segment and combo bonus of a chart's flawless run, counted as the game
// scores it (the notes at one X are one chord: the combo watcher sees them together).
double flawless_score_of_chart(std::string_view text);
double level_flawless(rt::World& w, SongLevels& l, size_t song, int level);

// Stars of a level other than the default: 1 to 5 at 20, 40, 60, 75 and 90 % of its flawless score.
int level_stars(double best, double flawless);

// Which of a song's bests a run is measured against: strict and timed runs keep their own.
enum class BestKind { classic, strict, timed };
// A song's best at a level, of that kind.
double level_best_of(const GameState& s, size_t song, int level, BestKind kind);
// The best the song list shows for a song: that of the level its room plays, of the style chosen
// (timed runs' own when TIMED is; strict runs' own in strict mode).
double shown_best(const Game& g, size_t song);

// The chosen levels from play.ini and the other levels' bests from their files; an unknown level
// name or a value that is not a score leaves the default.
void read_song_levels(rt::World& w, GameState& s);
// Chooses a level for a song and keeps the choice in play.ini (false: the store failed, the choice
// holds for this run). A level forced by --difficulty gives way to it.
bool choose_level(rt::World& w, Game& g, size_t song, int level);
// A run of a level other than the default that beats its best raises it, in memory and in its file
// (`stored` false when it was not higher; a higher best found in the file is taken up).
struct LevelBestStore {
    bool stored = false;
    rt::BestStore result;
};
LevelBestStore store_level_best(rt::World& w, GameState& s, size_t song, int level, BestKind kind, double score);

}  // namespace game
