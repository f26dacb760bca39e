// The song catalogue: every per-song name, one entry per song key.
#pragma once
#include <array>
#include <string>

#include "game/core/game_state.hpp"

namespace game {

// A global of the game state that exists once (a setting, a counter).
using Global = double GameState::*;

// The names of one song: its files, sounds, rooms and kinds. Its values are its row of the game
// state (GameState::row).
struct SongEntry {
    SongId id;                     // its row, and its place in song_table
    const char* key;
    const char* label;             // "MUSIC 1".. ; empty for the keys without a room
    const char* best_file;         // "" where none
    const char* best_key;          // "score7" / "score1"
    const char* best_reader;
    const char* unlock_file;
    const char* unlock_reader;
    const char* sound;
    int sound_number;              // -1 where not given
    const char* music_sync;
    const char* song_room;
    const char* end_room;
    const char* song_button;
    const char* lock_object;
    const char* loading_controller;
    const char* starter;
    const char* hud_score;
    // Results screen
    const char* results_builder;
    const char* results_score;
    const char* results_hits;
    const char* results_misses;
    const char* results_title;
    // Song list row
    double list_title_y;
    double list_best_y;
    double list_star_y;
    const char* chart_file;        // the chart the song room reads
    const char* chart_loader;

    bool playable() const { return song_room[0] != '\0'; }
};

// The five playable songs first, in song-list order (pusaka, bintang, jalan, mimpi, cinta), then
// pancasila, joss, backbone, bagimu, satunusa, flame, kotak, and last the imported song.
extern const std::array<SongEntry, song_count> song_table;
constexpr size_t playable_songs = 5;

// The song room that plays an imported song folder, one at a time: its objects' names (the last
// entry of song_table). Its sounds, best score and chart come from the folder (see library/); it
// has no sound or file of its own here.
extern const SongEntry& imported_song;

// The eleven sounds on which gain, pause, resume and stop of "every song sound" act, in order.
extern const std::array<const char*, 11> song_sounds;

// A playable song's charted part, the sound played beside its own ("indonesia_pusaka_charted").
std::string charted_sound(const SongEntry& song);

const SongEntry* song_by_key(const std::string& key);
const SongEntry* song_by_label(const std::string& label);
const SongEntry* song_by_room(const std::string& room);

// The five playable keys in the order in which the active song's room is looked for; when several
// flags are 1, the last one wins.
const SongEntry* active_song(const GameState& s);

// A fault of the catalogue itself (an entry out of its place) fails loudly at start.
void check_song_table();

}  // namespace game
