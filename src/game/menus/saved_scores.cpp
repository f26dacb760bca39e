// The readers that load each song's best score and unlock flag from the application storage, and
// the bare best-score board of two songs without a room.
#include "game/core/song_table.hpp"
#include "game/menus/list_keys.hpp"
#include "game/menus/menus.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/storage.hpp"

namespace game::menus {

namespace {

constexpr const char* best_section = "tes";
constexpr const char* unlock_section = "save1";
constexpr const char* unlock_key = "buka_tantangan2";

std::string plain_number(double v) { return rt::IniFile::format_real(v); }

}  // namespace

void read_best_score(rt::World& w, GameState& s, const SongEntry& song) {
    if (song.best_file[0] == '\0') return;
    // An absent file or key gives 0. ("MUSIC 1" opens its file without asking whether it exists;
    // the result is the same.) A file that is there but cannot be read, or holds something other
    // than a number, leaves the best as it is in memory: it is told once, and never overwritten.
    if (std::optional<double> best = w.storage().read_best(song.best_file, best_section, song.best_key))
        s.row(song).best = *best;
}

void read_unlock(rt::World& w, GameState& s, const SongEntry& song) {
    if (song.unlock_file[0] == '\0') return;
    // "0" is neither word: an absent file or key leaves the flag as it is.
    const std::string text = w.storage().open(song.unlock_file).read_string(unlock_section, unlock_key, "0");
    if (text == "true")
        s.row(song).unlocked = 1;
    else if (text == "false")
        s.row(song).unlocked = 0;
}

void register_saved_scores(rt::World& w, Game& g, const std::shared_ptr<SongListKeys>& keys) {
    GameState& s = g.state;
    for (const SongEntry& song : song_table) {
        if (song.best_reader[0] != '\0') {
            rt::KindDef def{.name = song.best_reader,
                            .visible = false,
                            .on_create = [&s, &song](rt::Frame& f, rt::Instance&) { read_best_score(f, s, song); }};
            // One of the readers doubles as a back key where it stands.
            if (std::string(song.best_reader) == "read_buka_dikit")
                // On the song list, while a search is typed, the back key takes that back first.
                def.on_key_press = [keys, &g](rt::Frame& f, rt::Instance&, int key) {
                    if (key == rt::key::backspace && !keys->takes_back_key(f, key)) f.goto_room(g.names.rooms.menu);
                };
            w.define(std::move(def));
        }
        if (song.unlock_reader[0] != '\0')
            w.define({.name = song.unlock_reader,
                      .visible = false,
                      .on_create = [&s, &song](rt::Frame& f, rt::Instance&) { read_unlock(f, s, song); }});
    }

    // A bare board of the two best scores that no song list shows.
    w.define({.name = "draw_score",
              .on_key_press =
                  [&g](rt::Frame& f, rt::Instance&, int key) {
                      if (key == rt::key::backspace) f.goto_room(g.names.rooms.menu);
                  },
              .draw =
                  [&s, &g](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      d.set_font(g.names.fonts.debug);
                      d.set_colour(rt::colour_white);
                      d.set_halign(rt::HAlign::left);
                      d.draw_text(128, 144, plain_number(s.song(SongId::joss).best));
                      d.draw_text(544, 208, plain_number(s.song(SongId::pancasila).best));
                  }});
}

void read_saved_scores(rt::World& w, GameState& s) {
    for (const SongEntry& song : song_table) {
        read_best_score(w, s, song);
        read_unlock(w, s, song);
    }
}

}  // namespace game::menus
