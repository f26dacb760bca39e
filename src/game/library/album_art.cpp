// Album art: the file looked up in its folder, decoded (PNG or JPEG) and scaled once, on a thread
// of its own in a window; a cache of the latest pictures, bounded, so that a long list scrolled
// through keeps only what it shows and what it showed last.
#include "game/library/album_art.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_set>

#include "game/library/text.hpp"
#include "runtime/storage/folders.hpp"
#include "runtime/storage/storage.hpp"

namespace game::library {

std::string find_album_art(const std::string& dir) {
    std::string png, jpg;
    for (const rt::FolderEntry& e : rt::list_folder(dir).entries) {
        if (e.kind != rt::PathKind::file) continue;  // a folder or a FIFO by that name is not read
        const std::string name = lower(e.name);
        if (name == "album.png") png = e.name;
        else if (name == "album.jpg") jpg = e.name;
    }
    const std::string& file = png.empty() ? jpg : png;
    return file.empty() ? std::string() : dir + "/" + file;
}

ReadArt read_album_art(const std::string& dir, int side_px) {
    ReadArt out;
    try {
        const std::string path = find_album_art(dir);
        if (path.empty()) return out;
        out.file = path.substr(path.rfind('/') + 1);
        std::string why;
        const std::optional<std::string> bytes = rt::read_whole_file(path, largest_art_file_bytes, &why);
        if (!bytes) {
            out.problem = why;
            return out;
        }
        rt::gfx::Image full;
        if (!rt::gfx::decode_image(*bytes, full, why, largest_art_side_px)) {
            out.problem = why;
            return out;
        }
        rt::gfx::Image thumb = rt::gfx::square_thumbnail(full, side_px);
        if (thumb.empty()) {
            out.problem = "no pixels";
            return out;
        }
        out.picture = std::make_shared<const rt::gfx::Image>(std::move(thumb));
    } catch (const std::exception& e) {
        // Out of memory for a picture is no reason to end the game: the row shows no art.
        out.picture.reset();
        out.problem = e.what();
    }
    return out;
}

AlbumArt::AlbumArt(bool background, int side_px, std::size_t capacity)
    : background_(background), side_px_(side_px), capacity_(std::max<std::size_t>(capacity, 1)) {
    if (background_) thread_ = std::thread([this] { work(); });
}

AlbumArt::~AlbumArt() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void AlbumArt::work() {
    for (;;) {
        std::string dir;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            dir = std::move(queue_.front());
            queue_.pop_front();
            reading_ = dir;
        }
        ReadArt art = read_album_art(dir, side_px_);
        std::lock_guard<std::mutex> lock(mutex_);
        finished_.push_back({std::move(dir), std::move(art)});
        reading_.clear();
    }
}

void AlbumArt::take_in(Finished f) {
    ++reads_;
    reads_taken_.push_back({f.dir, f.art.file, f.art.problem});
    Entry& e = cache_[f.dir];
    e.picture = std::move(f.art.picture);
    e.used = clock_;
}

void AlbumArt::make_room(const std::vector<std::string>& wanted) {
    if (cache_.size() <= capacity_) return;
    const std::unordered_set<std::string> keep(wanted.begin(), wanted.end());
    std::vector<std::pair<std::uint64_t, std::string>> old;
    for (const auto& [dir, e] : cache_)
        if (!keep.count(dir)) old.emplace_back(e.used, dir);
    std::sort(old.begin(), old.end());
    for (size_t i = 0; i < old.size() && cache_.size() > capacity_; ++i) cache_.erase(old[i].second);
}

void AlbumArt::want(const std::vector<std::string>& dirs) {
    ++clock_;
    std::vector<std::string> missing;
    if (background_) {
        std::vector<Finished> done;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done.swap(finished_);
        }
        for (Finished& f : done) take_in(std::move(f));
    }
    for (const std::string& dir : dirs) {
        auto it = cache_.find(dir);
        if (it != cache_.end()) it->second.used = clock_;
        else if (std::find(missing.begin(), missing.end(), dir) == missing.end()) missing.push_back(dir);
    }
    if (background_) {
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The queue is what is wanted now, in its order: a row scrolled past is not read. A
            // folder being read, or read since the results were taken above, is not read again.
            queue_.clear();
            const auto done = [this](const std::string& dir) {
                return std::any_of(finished_.begin(), finished_.end(), [&](const Finished& f) { return f.dir == dir; });
            };
            for (const std::string& dir : missing)
                if (dir != reading_ && !done(dir)) queue_.push_back(dir);
            more = !queue_.empty();
        }
        if (more) wake_.notify_one();
    } else if (!missing.empty()) {
        take_in({missing.front(), read_album_art(missing.front(), side_px_)});
    }
    make_room(dirs);
}

std::shared_ptr<const rt::gfx::Image> AlbumArt::picture(const std::string& dir) const {
    auto it = cache_.find(dir);
    return it == cache_.end() ? nullptr : it->second.picture;
}

std::vector<AlbumArt::Read> AlbumArt::take_reads() {
    std::vector<Read> out;
    out.swap(reads_taken_);
    return out;
}

}  // namespace game::library
