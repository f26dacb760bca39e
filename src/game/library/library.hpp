// The library of song folders: found under the folders given (--songs) and the storage's `songs`
// folder, to any depth; a cache in the storage keeps what each folder held, so a start reads only
// the folders that changed.
#pragma once
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "game/library/charts.hpp"

namespace rt {
class Storage;
}

namespace game::library {

// The storage file of the imported songs' best scores: one section per level's notes key (see
// notes_key), one key per difficulty (and "_timed" beside it for timed runs).
constexpr const char* best_file = "imported_best.ini";

// A chart's keys as a search found them: bests that an earlier version kept under the chart
// file's content key, or under a level's notes before its open notes were read, are taken over by
// the keys of its levels' notes.
struct ChartKeys {
    std::string file_key;
    std::array<std::string, 4> level_keys;
    std::array<std::vector<std::string>, 4> earlier_level_keys{};
};
// Copies each old best to its level's key where that holds none or a lower one; the old sections
// stay, so that nothing is lost. Stores the file (atomically) only when something was copied, and
// never a file that is there but cannot be read. True when it stored.
bool take_over_old_bests(rt::Storage& storage, const std::vector<ChartKeys>& charts);

struct LibrarySong {
    std::string dir;
    std::string title, artist, album;
    int level = -1;                    // song.ini's diff_guitar, 0..6; -1 not given
    std::string key;                   // the chart file's content key
    std::array<std::string, 4> level_keys;  // each level's notes key, where its bests are kept
    double length_ms = 0;
    std::array<bool, 4> has{};         // by Difficulty
    std::array<double, 4> flawless{};  // the flawless score of each difficulty present
    std::array<double, 4> timed_flawless{};  // the same in timed play (placed and scored its way)
    std::string notice;                // a short word on its audio ("no audio"), empty when fine
    bool operator==(const LibrarySong&) const = default;
};

struct Unreadable {
    std::string dir;
    std::string reason;
    bool operator==(const Unreadable&) const = default;
};

struct Library {
    std::vector<LibrarySong> songs;        // sorted by artist, then title
    std::vector<Unreadable> unreadable;    // folders that could not be read, with the reason
    std::vector<Unreadable> cut;           // songs listed with something left out, with the reason
    // Each bound the search reached, told once: how deep it goes, how many folders it reads, the
    // system's own folders it keeps out of; `dir` is the first folder it left out.
    std::vector<Unreadable> limits;
    int folders_read = 0;                  // song folders read from their files (not the cache)
    std::vector<ChartKeys> read_keys;      // the keys of the charts read from their files
    bool searched = false;                 // some folder was there to search
    // What the search has to store (the cache, the log), empty where they are as stored.
    std::string cache_to_store, log_to_store;
    bool log_changed = false;
};

constexpr const char* cache_file = "songs_cache.txt";
constexpr const char* log_file = "songs_log.txt";
constexpr const char* storage_songs_folder = "songs";

// The search's bounds: a link to the root of the file system must not make it read every folder.
constexpr int deepest_folder = 64;         // folders within a searched folder
constexpr int most_folders = 100000;       // folders looked into, over all the roots

// Searches the roots (missing ones are skipped) and, with a storage, its `songs` folder too,
// reading the cache first and storing it (and the log of unreadable folders) when they change;
// with `store_now` false they are left for store_library_files. A search on another thread ends
// early once `stop` is set (what it found is then of no use).
Library scan_library(const std::vector<std::string>& roots, rt::Storage* storage, bool store_now = true,
                     const std::atomic<bool>* stop = nullptr);
void store_library_files(Library& lib, rt::Storage& storage);

}  // namespace game::library
