// The settings subsystem: the three settings files and the settings screen.
#pragma once
#include <optional>

#include "runtime/storage/storage.hpp"
#include <array>

#include "game/core/game.hpp"
#include "game/core/song_table.hpp"

namespace game::settings {

constexpr const char* section = "save1";
constexpr const char* suara_file = "setting.ini";
constexpr const char* suara_key = "global.suara";
constexpr const char* getar_file = "vibrate.ini";
constexpr const char* getar_key = "global.vibrate";
constexpr const char* distance_file = "jarak.ini";
// The play options (strict mode, smooth motion), and the strict runs' best scores by song key.
constexpr const char* play_file = "play.ini";
constexpr const char* strict_key = "strict";
constexpr const char* smooth_key = "smooth";
constexpr const char* style_key = "style";            // classic or timed
constexpr const char* note_speed_key = "note_speed";  // timed play's note speed, 2 to 8
constexpr const char* timed_best_file = "timed_best.ini";
constexpr const char* timed_best_section = "tes";
constexpr const char* strict_best_file = "strict_best.ini";
constexpr const char* strict_best_section = "tes";

// The five camera distances: their global and their key in the distance file.
struct Distance {
    const char* button;
    Global member;
    const char* key;
};
extern const std::array<Distance, 5> distances;

// What setting_read does on creation: the seven settings from their files.
void read_settings(rt::World& w, GameState& s);
// The play options from their file; missing ones keep the defaults.
void read_play_options(rt::World& w, PlayOptions& p);
// A stored note speed: a whole number from 2 to 8, else the default.
int note_speed_from_text(const std::string& text);
// The five songs' strict and timed best scores from their files, into their rows; missing ones read 0.
void read_strict_bests(rt::World& w, GameState& s);
// All three, as setting_read does: also for a start straight into a room, where it is not on the way.
void read_saved_settings(rt::World& w, Game& g);
// Raises the song's strict best to `score` when higher, in memory and in its file (nullopt when it
// was not higher, or when it has no place in the file: a song folder's is kept in memory only);
// a higher one found in the file is taken up.
std::optional<rt::BestStore> store_strict_best(rt::World& w, GameState& s, const SongEntry& song, double score);
// The same for a timed run's best (timed_best.ini; a song folder's is the library's to store).
std::optional<rt::BestStore> store_timed_best(rt::World& w, GameState& s, const SongEntry& song, double score);

void register_settings_files(rt::World& w, Game& g);
void register_settings_screen(rt::World& w, Game& g);

}  // namespace game::settings
