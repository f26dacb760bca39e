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
    // The songs the list shows, in its order (indices into lib.songs): those the search typed
    // finds, in the order chosen.
    std::vector<size_t> shown;
    std::string filter;
    ListOrder order = ListOrder::artist;
    // When each song (by its chart's key) was last started from the list: larger is later.
    std::unordered_map<std::string, long> played;
    std::unordered_map<std::string, int> chosen_by_key;
    rt::IniFile bests;
    bool pressed = false;
    double press_x = 0, press_y = 0, press_view_y = 0;
    double play_frame = 0;

    // Of the row shown at `row`.
    const LibrarySong& song(size_t row) const { return lib.songs[shown[row]]; }
    int chosen(size_t row) const;  // the chosen difficulty, else the hardest present
    void choose(size_t row, int d);
    double best(size_t row, int d, bool timed = false) const;  // timed: the timed play's best
    // Works out `shown` from the songs, the filter and the order.
    void arrange();
};

// The file that keeps when each song was last started from the list, for the "recent" order.
constexpr const char* played_file = "songs_played.txt";
std::unordered_map<std::string, long> read_played(const std::string& text);
std::string played_text(const std::unordered_map<std::string, long>& played);

// The row's level tabs and PLAY button, in room pixels.
ListRow list_row_of(const SongRows& rows, size_t row);
// The room y of the rows' heading.
double rows_heading_top();

// The list room's height with the rows, or 0 where there is nothing to add.
double song_list_height(const SongRows& rows);
// The rows' opaque cards on the display this frame, as room y top and bottom each.
void add_row_cards(const rt::World& w, const SongRows& rows, std::vector<std::pair<double, double>>& cards);

class LibrarySongs;
void register_song_rows(rt::World& w, Game& g, LibrarySongs& songs);

}  // namespace game::library
