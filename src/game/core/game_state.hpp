// The game state: every global the object kinds talk through, under its own name.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace rt {
class JsonWriter;
}

namespace game {

struct SongEntry;

// Every song's row, in the catalogue's order (song_table): the five playable songs in song-list
// order, the seven keys without a room of their own, then the imported song.
enum class SongId : size_t { pusaka, bintang, jalan, mimpi, cinta, pancasila, joss, backbone, bagimu, satunusa,
                             flame, kotak, impor };
constexpr size_t song_count = 13;
constexpr size_t own_songs = 12;  // the game's own songs, before the imported one

// What one song holds while the game runs. Every song has every value, so a value added here
// cannot be missing for any song, the imported one included. To add a per-song value: a field
// here (with its default); if dumps show it, its global name for each song that has one goes
// into GameState::numbers() (game_state.cpp), as an S(name, song, field) line where it belongs
// in the dump's order; a value that is no global (strict_best) is left out of that list.
struct SongRow {
    double score = 0;        // its score counter in this run (scorepusaka ..)
    double best = 0;         // its best score, as stored in its file (tinggipusaka ..)
    double active = 0;       // 1 while it is the song played, whose counter takes the points (bisapusaka ..)
    double unlocked = 1;     // 1 when it can be played, as its unlock file says (laguhalvik ..)
    double strict_best = 0;  // the best of strict runs (strict_best.ini); no global
    double timed_best = 0;   // the best of timed runs (timed_best.ini; a song folder's in its own file); no global
    // The five songs' levels (levels::Level), none of them a global: the level chosen on the song
    // list (play.ini; -1 for the song's default level), and the bests of the levels other than the
    // default, whose bests are the three above (level_best.ini; strict and timed runs' in
    // strict_best.ini and timed_best.ini).
    int level = -1;
    std::array<double, 4> level_best{}, level_strict_best{}, level_timed_best{};
};

struct GameState {
    // Run counters and the pause flag.
    double combo = 0;       // notes hit in a row in this run; a miss sets it back to 0
    double combo_ke20 = 0;  // combo milestones reached in this combo (0 before the first, 20 notes)
    double dapat = 0;       // notes hit in this run
    double tinggal = 0;     // notes missed in this run
    double jalan = 0;       // 1 while the song is paused (the pause menu; a recording room stopped), else 0

    // Settings (1 on, 0 off).
    double suara = 0;  // the sound setting: a miss dips the song's gain
    double getar = 0;  // vibration: letting go of a lane over no note buzzes
    // The camera distance chosen in the settings: a flag per step back (at most one is set).
    double ccm1 = 0;  // 1: the camera one unit further back
    double ccm2 = 0;  // 1: two units back
    double ccm3 = 0;  // 1: three units back
    double ccm4 = 0;  // 1: four units back
    double ccm5 = 0;  // 1: five units back

    // One row of values per song (see SongRow); a song's row is songs[its SongId].
    std::array<SongRow, song_count> songs{};
    SongRow& song(SongId id) { return songs[static_cast<size_t>(id)]; }
    const SongRow& song(SongId id) const { return songs[static_cast<size_t>(id)]; }
    SongRow& row(const SongEntry& entry);
    const SongRow& row(const SongEntry& entry) const;

    // Advertising.
    std::string banner_id2;  // the banner's ad unit, as given to the ads service
    double interLoading = 0;  // 1 from asking for an interstitial until its load is answered

    // An imported song from a song folder (one at a time; its values are the impor row, its chart
    // and sounds the player's songs' chosen one). Dumps show its row's globals once an imported
    // song has been chosen.
    bool imported_chosen = false;  // one has been chosen since the game started

    // Every number by its name, in a fixed order (dumps, tests): a global that exists once, or
    // one song's value under that song's own global name.
    struct Named {
        const char* name;
        double GameState::*member = nullptr;
        SongId song{};
        double SongRow::*value = nullptr;
        double& of(GameState& s) const { return member ? s.*member : s.song(song).*value; }
        double of(const GameState& s) const { return member ? s.*member : s.song(song).*value; }
    };
    static const std::vector<Named>& numbers();
    double* by_name(const std::string& name);
    void write_json(rt::JsonWriter& w) const;
};

}  // namespace game
