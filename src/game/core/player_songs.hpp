// The player's own songs as the rest of the game sees them: the rows the song list adds after the
// five songs, the song chosen to play, storing its best, and what a start does for them. The
// library of song folders implements it; `Game` holds it, so whoever calls into the library
// includes this header and says so.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "runtime/engine/world.hpp"
#include "runtime/storage/storage.hpp"

namespace game {

// The player's song chosen to play: everything its room needs, set before the room starts.
struct ImportedPlay {
    std::string title, artist;
    std::string key;             // made from the chart file's content: where its best scores live
    int difficulty = 3;
    std::vector<rt::Placement> chart;  // the notes and the end marker, in creation order
    double room_width = 2000;
    double flawless_score = 0;
    std::vector<std::string> sounds;  // the sounds it plays together
    std::string guitar;               // its guitar stem among them, or empty
    // Placed for timed play, where two notes of a lane may stand as close as 40 ms.
    std::vector<rt::Placement> timed_chart;
    double timed_room_width = 2000;
};

class PlayerSongs {
public:
    virtual ~PlayerSongs() = default;

    // In the game's first frame: whatever the search of the folders has to store (its cache, its
    // log), once the trace has begun with the boot room.
    virtual void on_boot(rt::World& w) = 0;
    // A start straight into a room (the menu's readers are skipped then): the chosen song's best.
    virtual void load_saved_state(rt::World& w) = 0;

    // Whether the song list has rows after the five songs (songs, or folders that could not be read).
    virtual bool has_list_rows() const = 0;
    // With rows: the objects the list adds and the list room's height with them.
    virtual std::vector<rt::Placement> list_objects() const = 0;
    virtual double list_height() const = 0;
    // The opaque cards the rows show this frame, as room y top and bottom each (all as wide as the
    // five songs' cards): the list's backdrop is drawn around them, not beneath.
    virtual void add_list_cards(const rt::World& w, std::vector<std::pair<double, double>>& cards) const = 0;
    // Without rows: a line that says where to put song folders (empty where there is nothing to say).
    virtual const std::string& songs_hint() const = 0;

    // The song chosen to play, and storing a new best of it (the library owns its file).
    virtual const ImportedPlay& chosen() const = 0;
    virtual rt::BestStore store_best(rt::World& w, double best) = 0;
};

}  // namespace game
