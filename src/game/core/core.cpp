// The boot object, the fade into the last song's room, and the code each room runs when it starts.
#include <stdexcept>

#include "game/replays/replays.hpp"
#include "game/charts/recording.hpp"
#include "game/controls/controls.hpp"
#include "game/core/game.hpp"
#include "game/core/instance_values.hpp"
#include "game/core/rooms.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/timed/run.hpp"
#include "game/menus/menus.hpp"
#include "game/settings/settings.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game {

namespace {

// The boot object's one timer: the boot values are given at once, the way on a few frames later.
constexpr int boot_done_timer = 0;
constexpr int boot_frames = 5;

void give_boot_values(GameState& s) {
    s.suara = s.getar = 0;
    s.ccm1 = s.ccm2 = s.ccm3 = s.ccm4 = s.ccm5 = 0;
    s.jalan = 0;
    // The best scores are read again on the way to the song list; strict bests are no globals
    // and stay as the settings' reader left them.
    for (SongRow& r : s.songs) r.score = r.best = r.active = 0;
    s.combo = s.combo_ke20 = s.dapat = s.tinggal = 0;
}

void give_unlock_boot_values(GameState& s) {
    for (SongRow& r : s.songs) r.unlocked = 1;
}

}  // namespace

void reset_run_counters(GameState& s) {
    for (SongRow& r : s.songs) r.score = 0;
    s.combo = s.tinggal = s.dapat = 0;
}

void song_room_setup(rt::World& w, Game& g, const SongEntry& song) {
    // First: a watched replay sets the options it was played with before they are read here.
    replays::song_starts(w, g, song);
    GameState& s = g.state;
    w.set_interface_size(640, 960);
    for (const NamedRegion& r : play_regions)
        if (r.lane_or_share) w.add_touch_region(r.region);
    for (SongRow& r : s.songs) r.active = 0;
    SongRow& played = s.row(song);
    played.active = 1;
    reset_run_counters(s);
    // Strict runs are measured against strict runs only, timed runs against timed runs; a level
    // against its own bests. The level is fixed for the run as the room starts (a restart plays it
    // again).
    const bool timed = timed_style(g);
    const bool strict = g.play.strict && !timed;  // timed play has its own early misses
    const size_t index = level_song_index(&song);
    g.levels.playing = index < level_songs ? level_played(g, index) : -1;
    const BestKind kind = timed ? BestKind::timed : strict ? BestKind::strict : BestKind::classic;
    const double best = index < level_songs ? level_best_of(s, index, g.levels.playing, kind)
                        : timed              ? played.timed_best
                        : strict             ? played.strict_best
                                             : played.best;
    g.figures.reset(strict, best, timed);
    s.jalan = 0;
    set_song_gain(w, g, 1);
    for (const NamedRegion& r : play_regions)
        if (!r.lane_or_share) w.add_touch_region(r.region);
    // Before the timed judge takes the room's notes: a practised section keeps only its own.
    practice::song_starts(w, g, song);
    if (timed)
        timed::start_run(w, g);
    else
        g.timed_run.reset();
}

void register_core(rt::World& w, Game& g) {
    GameState& s = g.state;

    w.define({.name = "alarm_pengenalan",
              .visible = false,
              .on_create =
                  [&s, &g](rt::Frame& f, rt::Instance& self) {
                      g.songs().on_boot(f);
                      give_boot_values(s);
                      self.set_timer(boot_done_timer, boot_frames);
                      // Each frame is drawn straight to the display: there is no off-screen
                      // application surface in this runtime to switch off.
                      give_unlock_boot_values(s);
                  },
              .on_timer =
                  [&g](rt::Frame& f, rt::Instance&, int n) {
                      if (n != boot_done_timer) return;
                      if (!g.names.start_room) {
                          f.goto_room(g.names.rooms.menu);
                          return;
                      }
                      // A room asked for on the command line: load what the way there would have.
                      menus::read_saved_scores(f, g.state);
                      settings::read_saved_settings(f, g);
                      g.songs().load_saved_state(f);
                      f.goto_room(g.names.start_room);
                  }});

    // A fade: the room beneath shows through more and more, then the last song starts.
    w.define({.name = "effec_room",
              .depth = -10000,
              .on_create = [](rt::Frame&, rt::Instance& self) { VeilValues(self).opacity = 1; },
              .on_step =
                  [&g](rt::Frame& f, rt::Instance& self) {
                      double& a = VeilValues(self).opacity;
                      if (a > 0)
                          a -= 0.01;
                      else
                          f.goto_room(g.names.song(SongId::cinta).song_room);
                  },
              .draw =
                  [](rt::Frame& f, rt::Instance& self) {
                      rt::Renderer& d = f.gfx();
                      d.set_alpha(VeilValues(self).opacity);
                      d.draw_rectangle(0, 0, f.room().width, f.room().height, false);
                      d.set_alpha(1);
                  }});
}

void install(rt::World& w, Game& g) {
    check_song_table();
    register_art(w.assets());
    g.names = take_names(w);
    register_core(w, g);
    register_highway(w, g);
    register_scoring(w, g);
    register_songflow(w, g);
    register_charts(w, g);
    register_menus(w, g);
    register_settings(w, g);
    register_ads(w, g);
    timed::register_timed(w, g);
    register_recording(w, g);
    library::register_library(w, g);
    controls::register_controls(w, g);
    replays::register_replays(w, g);
    practice::register_practice(w, g);
    define_rooms(w, g);
    define_recording_rooms(w, g);
    w.set_globals_dumper([&g](rt::JsonWriter& j) { g.state.write_json(j); });
    if (!g.options.record_song.empty()) {
        const SongEntry* song = song_by_label(g.options.record_song);
        if (!song) song = song_by_key(g.options.record_song);
        if (!song || !song->playable() || song == &imported_song)
            throw std::invalid_argument("no song called '" + g.options.record_song + "' to record (MUSIC 1 to MUSIC 5)");
        g.options.start_room = recording_room_name(*song);
    }
    // An unknown room stops the game here, with the other names the code uses.
    if (!g.options.start_room.empty()) g.names.start_room = w.room_ref(g.options.start_room);
    w.finish_definitions();
    // --difficulty with --room of one of the five songs: that room plays the level for this run.
    if (g.options.difficulty >= 0 && g.options.song_dir.empty()) {
        const SongEntry* song = song_by_room(g.options.start_room);
        const size_t index = level_song_index(song);
        if (index >= level_songs)
            throw std::invalid_argument("--difficulty works only with --song or with the room of one of the five songs");
        g.levels.forced_song = static_cast<int>(index);
        g.levels.forced_level = g.options.difficulty;
    }
    w.start("running_variabel");
}

}  // namespace game
