// The imported song's room pieces: choosing the song, its chart loader, its best scores.
#include "game/library/play.hpp"
#include "game/practice/sections.hpp"

#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "game/charts/loaders.hpp"
#include "game/core/song_table.hpp"
#include "game/highway/lanes.hpp"
#include "game/library/song_rows.hpp"
#include "runtime/assets.hpp"
#include "runtime/storage/storage.hpp"

namespace game::library {

namespace {

// Every imported song's sounds have their own names: the audio keeps what it loaded by name.
std::string sound_name(const std::string& key, const std::string& stem) { return "impor_" + key + "_" + stem; }

}  // namespace

std::string best_key(Difficulty d, bool timed) {
    return std::string(difficulty_names[static_cast<size_t>(d)]) + (timed ? "_timed" : "");
}

double read_imported_best(const rt::Storage& storage, const std::string& key, Difficulty d, bool timed) {
    if (!storage.exists(best_file)) return 0;
    const double v = storage.open(best_file).read_real(key, best_key(d, timed), 0);
    return std::isfinite(v) && v > 0 ? v : 0;
}

rt::BestStore store_imported_best(rt::Storage& storage, const std::string& key, Difficulty d, double best, bool timed) {
    return storage.store_best(best_file, key, best_key(d, timed), best);
}

int imported_stars(double best, double flawless) {
    if (!(flawless > 0) || !(best > 0)) return 0;
    static constexpr double bounds[] = {0.20, 0.40, 0.60, 0.75, 0.90};
    int n = 0;
    for (double b : bounds)
        if (best >= b * flawless) ++n;
    return n;
}

bool LibrarySongs::choose(rt::World& w, const SongFolder& song, Difficulty d) {
    if (!song.error.empty()) return false;
    if (!song.chart.has(d)) {
        const auto hardest = song.hardest();
        if (!hardest) return false;
        d = *hardest;
    }
    const double audio_ms = song.audio_ms();
    // What a player should know of the folder (no audio, audio of other lengths) is said where
    // the game was started.
    for (const std::string& n : song.notices) std::fprintf(stderr, "tavlorin: %s: %s\n", song.dir.c_str(), n.c_str());
    PlacedChart placed = place_notes(song.chart.parts[static_cast<size_t>(d)], song.shift_ms(), audio_ms);

    ImportedPlay& p = chosen_;
    // Kept whole, so that a replay of the song finds it from wherever the game is started.
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(song.dir, ec);
    p.dir = ec ? song.dir : whole.lexically_normal().string();
    p.title = song.title();
    p.artist = song.info.artist;
    p.album = song.info.album;
    p.year = song.info.year;
    p.charter = song.info.charter;
    p.loading_phrase = song.info.loading_phrase;
    p.key = song.level_keys[static_cast<size_t>(d)];
    p.difficulty = static_cast<int>(d);
    p.chart = std::move(placed.instances);
    p.room_width = placed.room_width;
    p.flawless_score = placed.flawless_score;
    PlacedChart timed = place_notes(song.chart.parts[static_cast<size_t>(d)], song.shift_ms(), audio_ms, timed_gap_px);
    p.timed_chart = std::move(timed.instances);
    p.timed_room_width = timed.room_width;
    p.sections = practice::sections_of_folder(song);

    p.sounds.clear();
    p.guitar = {};
    for (const AudioFile& a : song.audio) {
        if (!a.problem.empty()) continue;  // told among the notices; the others play without it
        p.sounds.push_back(w.assets().attach_sound_file(sound_name(song.key, a.stem), a.path));
        if (a.stem == "guitar") p.guitar = p.sounds.back();
    }
    // Where there is only the guitar, a miss drops the whole song anyway.
    if (p.sounds.size() == 1) p.guitar = {};

    GameState& s = game_.state;
    s.imported_chosen = true;
    SongRow& row = s.row(imported_song);
    take_over_old_bests(w.storage(), {{song.key, song.level_keys, song.earlier_level_keys}});
    row.best = read_imported_best(w.storage(), p.key, d);
    row.timed_best = read_imported_best(w.storage(), p.key, d, true);
    // Strict runs of a song folder are not stored: each chosen song starts strict mode afresh.
    row.strict_best = 0;
    return true;
}

LibrarySongs::~LibrarySongs() {
    // A search still running ends at its next folder: the game does not wait out a whole library.
    stop_->store(true);
    if (pending_.valid()) pending_.wait();
}

void LibrarySongs::search(rt::World& w) {
    // Made for the player at the first start, so that the hint's folder is there to be opened.
    std::error_code ec;
    std::filesystem::create_directories(w.storage().dir() + "/" + storage_songs_folder, ec);
    rows_.played = read_played(rt::read_whole_file(w.storage().dir() + "/" + played_file, 16u << 20).value_or(""));
    if (game_.options.search_in_background) {
        start_search(w);
        set_hint(w);
        return;
    }
    take_in(w, scan_library(game_.options.song_dirs, &w.storage(), false), false);
}

void LibrarySongs::start_search(rt::World& w) {
    if (pending_.valid()) return;  // one search at a time: the one under way sees the latest folders too
    // The search reads the storage's folder name only; it stores nothing itself (take_in does,
    // on the game's thread).
    pending_ = std::async(std::launch::async, [roots = game_.options.song_dirs, storage = &w.storage(), stop = stop_] {
        return scan_library(roots, storage, false, stop.get());
    });
}

void LibrarySongs::look_again(rt::World& w) {
    if (game_.options.search_in_background) {
        take_in_search(w);
        start_search(w);
        return;
    }
    take_in(w, scan_library(game_.options.song_dirs, &w.storage(), false), true);
}

bool LibrarySongs::take_in_search(rt::World& w) {
    if (!pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    try {
        return take_in(w, pending_.get(), true);
    } catch (const std::exception& e) {
        // The songs found before stay listed.
        std::fprintf(stderr, "tavlorin: the search of the song folders failed: %s\n", e.what());
        set_hint(w);
        return false;
    }
}

bool LibrarySongs::take_in(rt::World& w, Library lib, bool store) {
    const Library& was = rows_.lib;
    const bool changed = lib.songs != was.songs || lib.unreadable != was.unreadable || lib.limits != was.limits;
    rows_.lib = std::move(lib);
    rows_.arrange();
    set_hint(w);
    if (store) store_library_files(rows_.lib, w.storage());
    return changed;
}

void LibrarySongs::set_hint(rt::World& w) {
    hint_.clear();
    if (has_list_rows()) return;
    // Only the first search is waited for with this line; later ones keep saying where songs go.
    if (pending_.valid()) {
        hint_ = "Looking for your songs...";
        return;
    }
    std::string dir = w.storage().dir();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    hint_ = "Your songs: put song folders in " + dir + "/" + storage_songs_folder;
}

std::vector<std::pair<std::string, std::string>> LibrarySongs::found_songs() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const LibrarySong& s : rows_.lib.songs) out.emplace_back(s.dir, s.title);
    return out;
}

// The trace begins with the boot room: the search's files are stored after it.
void LibrarySongs::on_boot(rt::World& w) { store_library_files(rows_.lib, w.storage()); }

// A start straight into the imported song's room: the boot has cleared the best score.
void LibrarySongs::load_saved_state(rt::World& w) {
    if (!game_.state.imported_chosen) return;
    SongRow& row = game_.state.row(imported_song);
    row.best = read_imported_best(w.storage(), chosen_.key, chosen_difficulty());
    row.timed_best = read_imported_best(w.storage(), chosen_.key, chosen_difficulty(), true);
}

bool LibrarySongs::has_list_rows() const {
    return !rows_.lib.songs.empty() || !rows_.lib.unreadable.empty() || !rows_.lib.limits.empty();
}

std::vector<rt::Placement> LibrarySongs::list_objects() const {
    if (!has_list_rows()) return {};
    return {{"daftar_impor", 0, 0}};
}

double LibrarySongs::list_height() const { return song_list_height(rows_); }

void LibrarySongs::add_list_cards(const rt::World& w, std::vector<std::pair<double, double>>& cards) const {
    add_row_cards(w, rows_, cards);
}

void LibrarySongs::set_list_view(const std::string& filter, ListOrder order) {
    if (filter == rows_.filter && order == rows_.order) return;
    rows_.filter = filter;
    rows_.order = order;
    rows_.arrange();
}

std::optional<size_t> LibrarySongs::row_by_letter(char letter, size_t from) const {
    const size_t n = rows_.shown.size();
    if (n == 0 || (rows_.order != ListOrder::artist && rows_.order != ListOrder::title)) return std::nullopt;
    const char want = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (from + k) % n;
        const LibrarySong& s = rows_.song(i);
        const std::string& name = rows_.order == ListOrder::artist && !s.artist.empty() ? s.artist : s.title;
        if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == want) return i;
    }
    return std::nullopt;
}

ListPreview LibrarySongs::list_preview(rt::World& w, size_t i) {
    if (i >= rows_.shown.size()) return {};
    const LibrarySong& song = rows_.song(i);
    ListPreview p;
    p.start_s = std::max(0.0, read_folder_song_ini(song.dir).preview_start_ms / 1000);
    const std::vector<AudioFile> audio = find_audio_files(song.dir);
    for (const AudioFile& a : audio) {
        // The whole mix alone where there is one; else every stem together.
        if (a.stem != "song" && audio.front().stem == "song") continue;
        p.sounds.push_back(w.assets().attach_sound_file("impor_preview_" + song.key + "_" + a.stem, a.path));
    }
    return p;
}

std::string LibrarySongs::choose_folder(rt::World& w, const std::string& dir, int difficulty) {
    const SongFolder song = load_song_folder(dir);
    if (!song.error.empty()) return song.error;
    if (difficulty < 0 || difficulty >= static_cast<int>(difficulty_names.size())) return "no such level";
    if (!choose(w, song, static_cast<Difficulty>(difficulty))) return "it has no chart to play";
    return "";
}

rt::BestStore LibrarySongs::store_best(rt::World& w, double best) {
    return store_imported_best(w.storage(), chosen_.key, chosen_difficulty(), best, game_.figures.timed);
}

void register_library(rt::World& w, Game& g) {
    auto owned = std::make_unique<LibrarySongs>(g);
    LibrarySongs& songs = *owned;
    g.player_songs = std::move(owned);
    if (!g.options.song_dir.empty()) {
        const SongFolder song = load_song_folder(g.options.song_dir);
        if (!song.error.empty()) throw std::invalid_argument("--song " + g.options.song_dir + ": " + song.error);
        Difficulty d = song.hardest().value_or(Difficulty::expert);
        if (g.options.difficulty >= 0) {
            d = static_cast<Difficulty>(g.options.difficulty);
            if (!song.chart.has(d))
                throw std::invalid_argument("--song " + g.options.song_dir + ": the chart has no " +
                                            difficulty_names[static_cast<size_t>(d)] + " notes");
        }
        songs.choose(w, song, d);
        g.options.start_room = imported_song.song_room;
    }
    songs.search(w);
    // The rooms are defined next, with the rows as they stand now.
    songs.rooms_defined();
    register_song_rows(w, g, songs);
    const rt::KindRef autoplay_player = w.kind_ref("autoplay_player");
    w.define({.name = imported_song.chart_loader,
              .visible = false,
              .on_create =
                  [&g, &songs, autoplay_player](rt::Frame& f, rt::Instance& self) {
                      const ImportedPlay& chosen = songs.chosen();
                      // The song room plays the style chosen now (core's song_room_setup asks the same).
                      const bool timed = timed_style(g);
                      f.set_room_width(g.names.song(imported_song.id).song_room.id(), timed ? chosen.timed_room_width : chosen.room_width);
                      for (const rt::Placement& p : timed ? chosen.timed_chart : chosen.chart) f.create(p.kind, p.x, p.y);
                      self.set_timer(notes_to_sleep_timer, 1);
                      if (g.options.autoplay) f.create(autoplay_player, 0, 0);
                  },
              .on_timer = notes_to_sleep_on_timer(w)});
}

}  // namespace game::library
