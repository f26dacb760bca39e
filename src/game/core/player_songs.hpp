// The player's own songs as the rest of the game sees them: the rows the song list adds after the
// five songs, the song chosen to play, storing its best, and what a start does for them. The
// library of song folders implements it; `Game` holds it, so whoever calls into the library
// includes this header and says so.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/practice/sections.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/storage/storage.hpp"

namespace game {

// The player's song chosen to play: everything its room needs, set before the room starts.
struct ImportedPlay {
    std::string dir;             // its folder, as a whole path
    std::string title, artist;
    // What the loading screen says of it besides its title (empty where the folder does not say).
    std::string album, year, charter, loading_phrase;
    std::string key;             // made from the chosen level's notes: where its best scores live
    int difficulty = 3;
    std::vector<rt::Placement> chart;  // the notes and the end marker, in creation order
    double room_width = 2000;
    double flawless_score = 0;
    std::vector<rt::SoundRef> sounds;  // the sounds it plays together, attached as it was chosen
    rt::SoundRef guitar;               // its guitar stem among them, or none
    // Placed for timed play, where two notes of a lane may stand as close as 40 ms.
    std::vector<rt::Placement> timed_chart;
    double timed_room_width = 2000;
    // The parts a player can practise: the chart's sections, or blocks of eight bars.
    std::vector<practice::Section> sections;
};

// The orders the song list can show the player's songs in, by the names the trace and the order
// button give them.
enum class ListOrder { artist, title, length, level, recent };
constexpr std::array<const char*, 5> list_order_names = {"artist", "title", "length", "level", "recent"};

// One row of the player's songs as the list shows it now, for the keys and pads that move over it.
struct ListRow {
    std::string title;
    double top = 0, bottom = 0;  // its card, in room y
    // What a press can choose on it, left to right (its level tabs, then PLAY), in room pixels.
    std::vector<rt::Box> items;
};

// What the song list's preview of a row plays: its sounds together, from `start_s` into them.
struct ListPreview {
    std::vector<rt::SoundRef> sounds;
    double start_s = 0;
};

class PlayerSongs {
public:
    virtual ~PlayerSongs() = default;

    // In the game's first frame: whatever the search of the folders has to store (its cache, its
    // log), once the trace has begun with the boot room.
    virtual void on_boot(rt::World& w) = 0;
    // A start straight into a room (the menu's readers are skipped then): the chosen song's best.
    virtual void load_saved_state(rt::World& w) = 0;

    // The list is entered: look through the folders again for songs added, changed or removed
    // since the last look. Where the search runs on its own thread this only starts it (one at a
    // time); otherwise what it finds is taken in at once.
    virtual void look_again(rt::World& w) = 0;
    // The songs of a search that has ended since the last call, taken in (its cache and log
    // stored); true where that changed the songs the list can show.
    virtual bool take_in_search(rt::World& w) = 0;
    // Whether the list room was defined with the rows' object in it (the songs found at start).
    virtual bool rows_in_list_room() const = 0;

    // Whether the song list has rows after the five songs (songs, or folders that could not be read).
    virtual bool has_list_rows() const = 0;
    // With rows: the objects the list adds and the list room's height with them.
    virtual std::vector<rt::Placement> list_objects() const = 0;
    virtual double list_height() const = 0;
    // The opaque cards the rows show this frame, as room y top and bottom each (all as wide as the
    // five songs' cards): the list's backdrop is drawn around them, not beneath.
    virtual void add_list_cards(const rt::World& w, std::vector<std::pair<double, double>>& cards) const = 0;
    // Without rows: a line that says where to put song folders, or that the first search is still
    // looking (empty where there is nothing to say).
    virtual const std::string& songs_hint() const = 0;

    // The rows narrowed to the songs whose title, artist or album hold `filter` (in any case), in
    // `order`; the list room's height follows (list_height).
    virtual void set_list_view(const std::string& filter, ListOrder order) = 0;
    virtual size_t list_row_count() const = 0;
    virtual ListRow list_row(size_t i) const = 0;
    // The first row at or after `from` (wrapping round) whose name in the order (the artist, else
    // the title) begins with the letter, where the order is by names.
    virtual std::optional<size_t> row_by_letter(char letter, size_t from) const = 0;
    // The preview of the player's row `i` as shown (no sounds where it has no audio).
    virtual ListPreview list_preview(rt::World& w, size_t i) = 0;
    // The room y where the player's rows begin (their heading's top).
    virtual double rows_heading_y() const = 0;

    // Every song the search found, as {folder, title}, in the list's own order (artist, title).
    virtual std::vector<std::pair<std::string, std::string>> found_songs() const = 0;

    // The song chosen to play, and storing a new best of it (the library owns its file).
    virtual const ImportedPlay& chosen() const = 0;
    // Makes the song folder at `dir` the one chosen, at `difficulty`, as a replay of it asks:
    // empty, or why it cannot be read (then nothing is chosen).
    virtual std::string choose_folder(rt::World& w, const std::string& dir, int difficulty) = 0;
    virtual rt::BestStore store_best(rt::World& w, double best) = 0;
};

}  // namespace game
