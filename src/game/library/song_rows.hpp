// The song list's rows of imported songs.
#pragma once
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/core/game.hpp"
#include "game/library/library.hpp"
#include "runtime/storage/ini.hpp"

namespace game::library {

// What the rows show and remember while the game runs: the library, the difficulty chosen on
// each song (by its chart's key), the best scores as last read, and a tap under way.
struct SongRows {
    Library lib;
    std::unordered_map<std::string, int> chosen_by_key;
    rt::IniFile bests;
    bool pressed = false;
    double press_x = 0, press_y = 0, press_view_y = 0;
    double play_frame = 0;

    int chosen(size_t i) const;  // the chosen difficulty, else the hardest present
    void choose(size_t i, int d);
    double best(size_t i, int d) const;
};

// The list room's height with the rows, or 0 where there is nothing to add.
double song_list_height(const SongRows& rows);
// The rows' opaque cards on the display this frame, as room y top and bottom each.
void add_row_cards(const rt::World& w, const SongRows& rows, std::vector<std::pair<double, double>>& cards);

class LibrarySongs;
void register_song_rows(rt::World& w, Game& g, LibrarySongs& songs);

}  // namespace game::library
