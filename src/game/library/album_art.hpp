// Song folders' album art (album.png or album.jpg): found, decoded and scaled to one size once,
// off the game's thread where it can be, only for the folders asked for, kept in a bounded cache.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runtime/gfx/image.hpp"

namespace game::library {

// The album art file of a song folder, album.png before album.jpg, each name in any case; empty
// when it has neither.
std::string find_album_art(const std::string& dir);

// A picture larger than this on either side is not decoded (its pixels alone would take some
// 64 MB); nor is a file larger than the next bound.
constexpr int largest_art_side_px = 4096;
constexpr std::size_t largest_art_file_bytes = 16u << 20;

struct ReadArt {
    std::shared_ptr<const rt::gfx::Image> picture;  // null when the folder has none that can be shown
    std::string file;                               // the art's file, where there is one
    std::string problem;                            // why it cannot be shown; empty when it can or is absent
};
// The folder's art scaled to side x side. Never throws.
ReadArt read_album_art(const std::string& dir, int side_px);

class AlbumArt {
public:
    // `background`: read on a thread of its own; else read where asked, one folder a call, so
    // that a run without threads stays smooth and a headless one is the same every time.
    AlbumArt(bool background, int side_px, std::size_t capacity);
    ~AlbumArt();
    AlbumArt(const AlbumArt&) = delete;
    AlbumArt& operator=(const AlbumArt&) = delete;

    // The folders whose art is wanted now, the most needed first. Those not read yet are read;
    // those waiting that are no longer wanted are forgotten. Takes in what was read since.
    void want(const std::vector<std::string>& dirs);
    // The folder's picture once read; null while it waits and when it has none.
    std::shared_ptr<const rt::gfx::Image> picture(const std::string& dir) const;
    // Whether the folder's art has been looked at (it may have none).
    bool known(const std::string& dir) const { return cache_.count(dir) != 0; }

    struct Read {
        std::string dir, file, problem;  // `problem` empty where the art was shown or there is none
    };
    // The folders read since the last call, with what came of each.
    std::vector<Read> take_reads();

    std::size_t cached() const { return cache_.size(); }
    std::size_t capacity() const { return capacity_; }
    int side_px() const { return side_px_; }
    // Folders read so far (each counted once per reading).
    long reads() const { return reads_; }

private:
    struct Entry {
        std::shared_ptr<const rt::gfx::Image> picture;
        std::uint64_t used = 0;
    };
    struct Finished {
        std::string dir;
        ReadArt art;
    };
    void take_in(Finished f);
    void make_room(const std::vector<std::string>& wanted);
    void work();

    const bool background_;
    const int side_px_;
    const std::size_t capacity_;
    // The game's thread's own: what it has taken in.
    std::unordered_map<std::string, Entry> cache_;
    std::uint64_t clock_ = 0;
    std::vector<Read> reads_taken_;
    long reads_ = 0;

    // Shared with the reading thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    std::string reading_;
    std::vector<Finished> finished_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace game::library
