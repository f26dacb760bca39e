// Playing an imported song: choosing it (its chart placed for one difficulty, its audio named as
// the game's sounds, its best score read) and the chart loader of its room.
#pragma once
#include <string>

#include "game/core/game.hpp"
#include "game/library/song_folder.hpp"

namespace game::library {

// The storage file of the imported songs' best scores: one section per chart content key, one
// key per difficulty.
constexpr const char* best_file = "imported_best.ini";

double read_imported_best(const rt::Storage& storage, const std::string& key, Difficulty d);
rt::BestStore store_imported_best(rt::Storage& storage, const std::string& key, Difficulty d, double best);

// 1 to 5 stars at 20, 40, 60, 75 and 90 % of the chart's flawless score.
int imported_stars(double best, double flawless);

// Makes the song the one the imported song room plays, at that difficulty (the hardest present
// when the chart lacks it). Returns false (and leaves the game as it was) when the song cannot be
// played.
bool choose_imported_song(rt::World& w, Game& g, const SongFolder& song, Difficulty d);

void register_library(rt::World& w, Game& g);

}  // namespace game::library
