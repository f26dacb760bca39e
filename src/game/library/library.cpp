// Searching the song folders and the cache that spares a second start from reading them again.
#include "game/library/library.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>

#include "game/library/song_folder.hpp"
#include "game/library/text.hpp"
#include "game/timed/run.hpp"
#include "runtime/storage/folders.hpp"
#include "runtime/storage/storage.hpp"

namespace game::library {

namespace {

constexpr long long max_ini_bytes = 1 << 20;  // as the song folder's reader: a larger song.ini is not read
// Raised when what a folder is read into changes: every folder is read afresh once.
constexpr const char* cache_header = "tavlorin song cache 7";

// What says a song folder is as it was: the size and time of its song.ini, its chart file and
// each of its audio files (the row's length, notice and flawless scores follow the audio).
struct Stamp {
    // A size of -1 stands for a file that is not there, which keeps it apart from an empty one of
    // size 0. Adding, removing or changing a file thus makes the stamps differ.
    long long ini_size = -1, ini_mtime = 0, chart_size = -1, chart_mtime = 0;
    std::string chart_name;
    std::string audio;  // "name:size:time" of each audio file, by name, joined by '|'
    bool operator==(const Stamp&) const = default;
};

// Holds either a song or the reason there is none. Folders that failed are kept too, so a broken
// one is not read again until its stamp changes.
struct CacheEntry {
    Stamp stamp;
    std::string reason;  // empty: a song
    LibrarySong song;
};

// With an empty path or a missing file both numbers keep what the caller set, which is how -1 and
// 0 come to mean "absent" in a stamp.
void stamp_file(const std::string& path, long long& size, long long& mtime) {
    if (path.empty()) return;
    const rt::PathInfo info = rt::path_info(path);
    if (info.kind == rt::PathKind::missing) return;
    size = info.size;
    mtime = info.modified_ns;
}

// Fields of a cache line are separated by tabs; a text holding a tab or a line break is not cached.
bool cacheable(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

// Empty fields are kept, so n tabs always give n + 1 fields and each field keeps its place: a
// missing album does not shift the ones after it. The views point into the line.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

// The whole field must be the number; an empty field or trailing characters fail, and the line
// that holds it is then dropped.
template <class T>
bool number(std::string_view s, T& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string fmt(double v) { return rt::IniFile::format_real(v); }

// Fields 0 to 6 are the folder and its stamp. Then come either "!" and the reason (9 fields in
// all) or the song: key, four level keys, title, artist, album, level, length, four flawless
// scores, four timed ones and the notice (26 in all). read_cache takes them by these positions, so
// both must change together, along with the number in the header.
std::string cache_line(const std::string& dir, const CacheEntry& e) {
    const Stamp& s = e.stamp;
    std::string line = dir + "\t" + std::to_string(s.ini_size) + "\t" + std::to_string(s.ini_mtime) + "\t" +
                       std::to_string(s.chart_size) + "\t" + std::to_string(s.chart_mtime) + "\t" + s.chart_name +
                       "\t" + s.audio;
    if (!e.reason.empty()) return line + "\t!\t" + e.reason + "\n";
    const LibrarySong& g = e.song;
    line += "\t" + g.key;
    for (const std::string& k : g.level_keys) line += "\t" + k;
    line += "\t" + g.title + "\t" + g.artist + "\t" + g.album + "\t" + std::to_string(g.level) + "\t" +
            fmt(g.length_ms);
    // A difficulty the song lacks is written as "-" so that the count of fields stays 26.
    for (size_t d = 0; d < 4; ++d) line += "\t" + (g.has[d] ? fmt(g.flawless[d]) : std::string("-"));
    for (size_t d = 0; d < 4; ++d) line += "\t" + (g.has[d] ? fmt(g.timed_flawless[d]) : std::string("-"));
    return line + "\t" + g.notice + "\n";
}

std::unordered_map<std::string, CacheEntry> read_cache(const std::string& text) {
    std::unordered_map<std::string, CacheEntry> out;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        const std::string_view line(text.data() + pos, nl - pos);
        pos = nl + 1;
        if (first) {
            first = false;
            if (line != cache_header) return {};  // another version: read everything afresh
            continue;
        }
        const auto f = split_tabs(line);
        // Nine is the length of the shorter form, a folder with a reason; a song's length is
        // checked further down.
        if (f.size() < 9) continue;
        CacheEntry e;
        // A line that cannot be read is skipped, not fatal: its folder is missing from the map and
        // so is read afresh.
        if (!number(f[1], e.stamp.ini_size) || !number(f[2], e.stamp.ini_mtime) || !number(f[3], e.stamp.chart_size) ||
            !number(f[4], e.stamp.chart_mtime))
            continue;
        e.stamp.chart_name = std::string(f[5]);
        e.stamp.audio = std::string(f[6]);
        if (f[7] == "!") {
            e.reason = std::string(f[8]);
        } else {
            if (f.size() != 26) continue;
            LibrarySong& g = e.song;
            g.dir = std::string(f[0]);
            g.key = std::string(f[7]);
            for (size_t d = 0; d < 4; ++d) g.level_keys[d] = std::string(f[8 + d]);
            g.title = std::string(f[12]);
            g.artist = std::string(f[13]);
            g.album = std::string(f[14]);
            if (!number(f[15], g.level) || !number(f[16], g.length_ms)) continue;
            bool ok = true;
            for (size_t d = 0; d < 4; ++d) {
                g.has[d] = f[17 + d] != "-";
                if (g.has[d] && !number(f[17 + d], g.flawless[d])) ok = false;
                // Both scores of a difficulty must be there or both be "-"; a line where they
                // disagree is dropped as a whole.
                if (g.has[d] != (f[21 + d] != "-") || (g.has[d] && !number(f[21 + d], g.timed_flawless[d]))) ok = false;
            }
            if (!ok) continue;
            g.notice = std::string(f[25]);
        }
        out.emplace(std::string(f[0]), std::move(e));
    }
    return out;
}

// Boils a loaded folder down to what the cache line holds, so a song taken from the cache looks
// the same as one just read.
LibrarySong summary(const SongFolder& s) {
    LibrarySong g;
    g.dir = s.dir;
    g.title = s.title();
    g.artist = s.info.artist;
    g.album = s.info.album;
    g.level = s.info.diff_guitar;
    g.key = s.key;
    g.level_keys = s.level_keys;
    g.length_ms = s.length_ms();
    // rfind gives npos for a path without a slash, and npos + 1 is 0, so the whole path is then
    // the name.
    std::vector<std::string> unplayable;
    for (const AudioFile& a : s.audio)
        if (!a.problem.empty()) unplayable.push_back(a.path.substr(a.path.rfind('/') + 1));
    if (s.audio.empty())
        g.notice = "no audio";
    else if (unplayable.size() == 1)
        g.notice = "cannot play " + unplayable[0];
    else if (!unplayable.empty())
        g.notice = "cannot play " + std::to_string(unplayable.size()) + " audio files";
    else if (!s.notices.empty())
        g.notice = "audio length differs";
    // The flawless scores depend on the shift and the audio's length as well as on the notes,
    // which is why the stamp covers song.ini and the audio files besides the chart.
    const double audio_ms = s.audio_ms();
    for (size_t d = 0; d < 4; ++d) {
        g.has[d] = !s.chart.parts[d].empty();
        if (!g.has[d]) continue;
        g.flawless[d] = place_notes(s.chart.parts[d], s.shift_ms(), audio_ms).flawless_score;
        // The timed score needs a placing of its own, as it is made with timed_gap_px instead of
        // the default gap.
        g.timed_flawless[d] =
            timed::flawless_score_of_placements(place_notes(s.chart.parts[d], s.shift_ms(), audio_ms, timed_gap_px).instances);
    }
    return g;
}

// One search's state, carried through the recursion: songs and problems go to lib, entries for the
// next cache to seen. It holds references to the cache and the library, so both must outlive it.
struct Walker {
    std::unordered_map<std::string, CacheEntry>& cache;
    // The new cache is made from these alone, so folders that this search did not meet drop out of
    // it.
    std::unordered_map<std::string, CacheEntry> seen;  // this search's entries, by folder
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited;
    Library& lib;
    const std::atomic<bool>* stop = nullptr;
    int folders = 0;
    int too_deep = 0, not_counted = 0, system = 0;  // folders left out, by the bound that left them
    std::string first_too_deep, first_not_counted, first_system;
    // The system's own folders (processes, devices, the kernel's tables): endless or able to make
    // a read wait. Their identities, and the devices they are mounted from where those are not the
    // root's, so that a link to one of their subfolders is kept out too.
    std::set<std::pair<std::uint64_t, std::uint64_t>> system_folders;
    std::set<std::uint64_t> system_devices;

    Walker(std::unordered_map<std::string, CacheEntry>& c, Library& l) : cache(c), lib(l) {
        const rt::PathInfo root = rt::path_info("/");
        for (const char* dir : {"/proc", "/sys", "/dev"}) {
            const rt::PathInfo info = rt::path_info(dir);
            if (info.kind != rt::PathKind::folder) continue;
            system_folders.insert(info.identity);
            // A system folder on the root's own device adds no device here: doing so would shut
            // out everything else on that disk.
            if (root.kind == rt::PathKind::folder && info.identity.first != root.identity.first)
                system_devices.insert(info.identity.first);
        }
    }

    // Counts every folder left out but remembers only the first, which tell_limits names.
    static void left_out(int& count, std::string& first, const std::string& dir) {
        if (count++ == 0) first = dir;
    }

    void walk(const std::string& dir, int depth) {
        // Looked at once on entering each folder, so a folder already being read is finished
        // before the search winds down. What was found until then stays in lib.
        if (stop && stop->load(std::memory_order_relaxed)) return;
        const rt::PathInfo info = rt::path_info(dir);
        if (info.kind == rt::PathKind::missing) {
            lib.unreadable.push_back({dir, info.error});
            return;
        }
        // Tested before the folder is counted or listed, so system folders use up none of the
        // bound and are never opened for listing.
        if (system_folders.contains(info.identity) || system_devices.contains(info.identity.first) ||
            rt::on_system_tables(dir)) {
            left_out(system, first_system, dir);
            return;
        }
        // Compared by identity, not by path, so two links to one folder yield one song and a link
        // back to a parent cannot loop.
        if (visited.contains(info.identity)) return;  // reached again through a link
        if (folders >= most_folders) {
            left_out(not_counted, first_not_counted, dir);
            return;
        }
        // Marked before its subfolders are walked; otherwise a link from below back to this folder
        // would be followed again.
        visited.insert(info.identity);
        ++folders;
        const rt::FolderListing listing = rt::list_folder(dir);
        if (!listing.ok) {
            lib.unreadable.push_back({dir, listing.error});
            return;
        }
        std::vector<std::string> subfolders, audio;
        std::string chart, ini;
        for (const rt::FolderEntry& e : listing.entries) {
            if (e.kind == rt::PathKind::folder) {
                subfolders.push_back(dir + "/" + e.name);
                continue;
            }
            const std::string l = lower(e.name);
            // notes.mid wins in whatever order the entries come: it replaces a notes.chart found
            // earlier, and a later notes.chart is taken only while nothing is chosen. The name is
            // kept in its own case, as the path needs it.
            if (l == "notes.mid" || (l == "notes.chart" && chart.empty())) chart = e.name;
            else if (l == "song.ini") ini = e.name;
            else if (is_audio_file_name(l)) audio.push_back(e.name);
        }
        if (!chart.empty())
            song_folder(dir, ini, chart, audio);
        else if (!ini.empty())
            lib.unreadable.push_back({dir, "a song.ini but no notes.mid or notes.chart"});
        // Sorted so that the listing's order does not decide which of two links to a folder is
        // followed, or which folders fall past the bound.
        std::sort(subfolders.begin(), subfolders.end());
        // The roots have depth 0. A folder at the deepest level is still read itself; only its
        // subfolders are left out, and those already reached another way are not counted.
        if (depth >= deepest_folder) {
            for (const std::string& sub : subfolders)
                if (!visited.contains(rt::path_info(sub).identity)) left_out(too_deep, first_too_deep, sub);
            return;
        }
        for (const std::string& sub : subfolders) walk(sub, depth + 1);
    }

    // One line each for the bounds reached, with the first folder each left out.
    void tell_limits() {
        const auto folders_text = [](int n) { return std::to_string(n) + (n == 1 ? " folder" : " folders"); };
        if (too_deep)
            lib.limits.push_back({first_too_deep, "searched " + std::to_string(deepest_folder) + " folders deep: " +
                                                      folders_text(too_deep) + " below not searched"});
        if (not_counted)
            lib.limits.push_back({first_not_counted, "searched at most " + std::to_string(most_folders) +
                                                         " folders: " + folders_text(not_counted) + " more not searched"});
        if (system)
            lib.limits.push_back({first_system, "the system's folders (/proc, /sys, /dev) not searched"});
    }

    // Builds the folder's stamp first, then takes the cached entry if the stamps match or loads
    // the folder if not. Either way the result goes to lib and to seen.
    void song_folder(const std::string& dir, const std::string& ini, const std::string& chart,
                     std::vector<std::string> audio) {
        CacheEntry e;
        stamp_file(ini.empty() ? "" : dir + "/" + ini, e.stamp.ini_size, e.stamp.ini_mtime);
        stamp_file(dir + "/" + chart, e.stamp.chart_size, e.stamp.chart_mtime);
        e.stamp.chart_name = chart;
        // The stamp joins the names in this order, as in "a.ogg:10:5|b.ogg:20:6"; unsorted, a
        // different listing order would look like a change.
        std::sort(audio.begin(), audio.end());
        for (const std::string& name : audio) {
            long long size = -1, mtime = 0;
            stamp_file(dir + "/" + name, size, mtime);
            if (!e.stamp.audio.empty()) e.stamp.audio += "|";
            e.stamp.audio += name + ":" + std::to_string(size) + ":" + std::to_string(mtime);
        }
        auto it = cache.find(dir);
        // Sizes, times and names must all match. On a match load_song_folder is not called, which
        // is what makes a second start quick.
        if (it != cache.end() && it->second.stamp == e.stamp) {
            e = it->second;
            e.song.dir = dir;
        } else {
            const SongFolder s = load_song_folder(dir);
            ++lib.folders_read;
            if (!s.error.empty()) {
                e.reason = s.error;
            } else {
                e.song = summary(s);
                // Only folders read afresh hand over their keys, since the cache does not hold the
                // earlier ones. A search served wholly from the cache therefore gives
                // take_over_old_bests nothing to do.
                lib.read_keys.push_back({s.key, s.level_keys, s.earlier_level_keys});
            }
        }
        if (!e.reason.empty()) {
            lib.unreadable.push_back({dir, e.reason});
        } else {
            lib.songs.push_back(e.song);
            // Judged from the stamp, not from the loading, so the note also appears for a song
            // that came from the cache.
            if (e.stamp.ini_size > max_ini_bytes)
                lib.cut.push_back({dir, "song.ini is over the limit of 1 MB: its names and settings were not read"});
        }
        // Comes last because it moves the entry away.
        seen.emplace(dir, std::move(e));
    }
};

}  // namespace

// Copies best scores kept under a chart's earlier keys, or its file's key, to its present level
// keys. The old sections are left in place, and running it again changes nothing, as the present
// score is then at least as high. True only when something changed and was stored.
bool take_over_old_bests(rt::Storage& storage, const std::vector<ChartKeys>& charts) {
    if (charts.empty()) return false;
    rt::Storage::Opened opened = storage.read(best_file);
    if (opened.status != rt::ReadStatus::ok) return false;  // nothing to take over, or not to be touched
    rt::IniFile& bests = opened.ini;
    bool changed = false;
    for (const ChartKeys& c : charts) {
        for (size_t d = 0; d < 4; ++d) {
            if (c.level_keys[d].empty()) continue;
            std::vector<std::string> sources = c.earlier_level_keys[d];
            if (!c.file_key.empty()) sources.push_back(c.file_key);
            for (const std::string& from : sources) {
                // A source equal to the present key would only be copied onto itself.
                if (from == c.level_keys[d] || !bests.section_exists(from)) continue;
                // Gives two entries for each difficulty, such as "easy" and "easy_timed".
                for (const std::string suffix : {"", "_timed"}) {
                    const std::string key = std::string(difficulty_names[d]) + suffix;
                    const double old = bests.read_real(from, key, 0);
                    // The highest score wins: with 600 in place, an old 500 is passed over and an
                    // old 800 replaces it. Writing the test as !(old > 0) also turns away a value
                    // that is not a number.
                    if (!(old > 0) || !std::isfinite(old) || bests.read_real(c.level_keys[d], key, 0) >= old) continue;
                    bests.write_real(c.level_keys[d], key, old);
                    changed = true;
                }
            }
        }
    }
    // With nothing changed the store is not attempted at all.
    return changed && storage.store(best_file, bests);
}

// Writes what a search left in lib. The keys, cache text and log flag are cleared afterwards, so a
// second call writes nothing.
void store_library_files(Library& lib, rt::Storage& storage) {
    take_over_old_bests(storage, lib.read_keys);
    lib.read_keys.clear();
    if (!lib.cache_to_store.empty()) storage.store_text(cache_file, lib.cache_to_store);
    // Goes by the flag and not by the text, because an empty log is also worth storing: it
    // replaces one whose problems are gone. The cache text always has its header, so empty there
    // means unchanged.
    if (lib.log_changed) storage.store_text(log_file, lib.log_to_store);
    lib.cache_to_store.clear();
    lib.log_changed = false;
}

// Without storage there is neither cache nor log and every folder is read. With store_now false
// the texts wait in the returned library until store_library_files is called with it.
Library scan_library(const std::vector<std::string>& roots, rt::Storage* storage, bool store_now,
                     const std::atomic<bool>* stop) {
    Library lib;
    std::vector<std::string> all = roots;
    if (storage) {
        const std::string own = storage->dir() + "/" + storage_songs_folder;
        // The game makes it at its first start: while it stays empty there is nothing to search
        // (and no cache to keep for it).
        if (rt::path_info(own).kind == rt::PathKind::folder) {
            const rt::FolderListing listing = rt::list_folder(own);
            // A folder that cannot be listed is searched all the same, so that the walk reports it
            // as unreadable.
            if (!listing.ok || !listing.entries.empty()) all.push_back(own);
        }
    }
    std::string old_cache, old_log;
    if (storage) {
        // A file that cannot be read counts as empty, which gives an empty cache and so a full
        // reading.
        old_cache = rt::read_whole_file(storage->dir() + "/" + cache_file, 64u << 20).value_or("");
        old_log = rt::read_whole_file(storage->dir() + "/" + log_file, 16u << 20).value_or("");
    }
    std::unordered_map<std::string, CacheEntry> cache = read_cache(old_cache);
    Walker walker(cache, lib);
    walker.stop = stop;
    // Trailing slashes are cut so that "songs/" and "songs" give the same paths and find the same
    // cache entries; a lone "/" is kept.
    for (std::string root : all) {
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        lib.searched = true;
        walker.walk(root, 0);
    }
    walker.tell_limits();
    // Artist, then title, both without regard to case; the folder settles ties, so the order does
    // not depend on the order of the roots.
    std::stable_sort(lib.songs.begin(), lib.songs.end(), [](const LibrarySong& a, const LibrarySong& b) {
        const std::string aa = lower(a.artist), ba = lower(b.artist);
        if (aa != ba) return aa < ba;
        const std::string at = lower(a.title), bt = lower(b.title);
        if (at != bt) return at < bt;
        return a.dir < b.dir;
    });
    // With nothing searched the old cache must stay; going on would replace it with a bare header.
    if (!storage || !lib.searched) return lib;

    // Stored only when something changed: a warm start writes nothing.
    std::vector<std::string> dirs;
    // The map has no fixed order. Sorting the folders makes the same songs give the same text,
    // which the comparison with the old cache relies on.
    for (const auto& [dir, e] : walker.seen) dirs.push_back(dir);
    std::sort(dirs.begin(), dirs.end());
    std::string text = std::string(cache_header) + "\n";
    for (const std::string& dir : dirs) {
        const CacheEntry& e = walker.seen.at(dir);
        // A folder whose texts hold a tab or line break would break the line's fields, so it is
        // left out and read afresh by each search.
        if (cacheable(dir) && cacheable(e.reason) && cacheable(e.song.title) && cacheable(e.song.artist) &&
            cacheable(e.song.album) && cacheable(e.stamp.chart_name) && cacheable(e.stamp.audio))
            text += cache_line(dir, e);
    }
    if (text != old_cache) lib.cache_to_store = std::move(text);
    for (const Unreadable& l : lib.limits) lib.log_to_store += "limit: " + l.reason + " (the first: " + l.dir + ")\n";
    for (const Unreadable& u : lib.unreadable) lib.log_to_store += u.dir + ": " + u.reason + "\n";
    for (const Unreadable& u : lib.cut) lib.log_to_store += u.dir + ": " + u.reason + "\n";
    // The log is made anew by each search, never added to, so comparing it whole tells whether it
    // needs writing.
    lib.log_changed = lib.log_to_store != old_log;
    if (store_now) store_library_files(lib, *storage);
    return lib;
}

}  // namespace game::library
