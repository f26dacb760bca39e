// The end of a song and its results screen: the end-of-song marker, each song's results builder,
// its score, hits and misses lines and title, the exit button, and the storing of a new best score.
#include <cmath>
#include <cstdio>
#include <string>

#include "game/replays/replays.hpp"
#include "game/core/depths.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/library/text.hpp"
#include "game/settings/settings.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/storage.hpp"

namespace game::songflow {

namespace {

constexpr double numbers_y = 174;
constexpr double exit_x = 16, exit_y = 336;
// Timed play's RETRY stands beside the way out, as wide and as high.
constexpr double retry_x = exit_x + 172, retry_width = 160, retry_height = 60;
constexpr int retry_face = rt::colour_rgb(0x15, 0x80, 0x3d), retry_rim = rt::colour_rgb(0x86, 0xef, 0xac);
constexpr double notice_y = 400;  // under the way out and the share buttons
constexpr double imported_title_px = 600;  // a player's own song's title fits the screen, with a margin

constexpr const char* best_section = "tes";

// The yellow lane's tab in each of its forms ends the song when it reaches the marker.
constexpr const char* yellow_tab_forms[] = {"obj_tab_yellow", "obj_tab_yellow2", "obj_tab_yellow3"};
// Well inside the yellow lane (lanes are 5.6 apart), a little longer than a note along it.

int title_colour(const SongEntry& song) {
    constexpr int aqua = 16776960;
    return std::string(song.key) == "bintang" ? aqua : rt::colour_red;
}

std::string whole_number(double v) {
    if (!std::isfinite(v)) return "0";
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", std::round(v));
    return text;
}

// The results texts draw black numbers in the results overlay.
void draw_number(rt::Frame& f, const Names& n, double x, double value) {
    rt::Renderer& d = f.gfx();
    begin_overlay(d);
    d.set_font(n.fonts.font6);
    d.set_colour(rt::colour_black);
    d.set_halign(rt::HAlign::left);
    d.draw_text(x, numbers_y, whole_number(value));
    end_overlay(d);
}

// A run better than the best so far raises it, in the game state and in the song's file.
// What a store of a new best did: a higher best stored meanwhile by another copy of the game is
// taken up; a store that failed is told on this screen.
void tell_store_result(Game& g, const rt::BestStore& r) {
    const bool refused = r.outcome == rt::BestStore::refused;
    g.notices.best = refused ? std::string("Could not save your best score: ") + rt::store_failure_words(r.failure)
                             : std::string();
    g.figures.best_not_saved = refused;
}

void take_store_result(Game& g, double& best, const rt::BestStore& r) {
    if (r.outcome == rt::BestStore::kept_higher && r.value > best) best = r.value;
    tell_store_result(g, r);
}

void store_new_best(rt::Frame& f, Game& g, const SongEntry& song) {
    GameState& s = g.state;
    SongRow& row = s.row(song);
    const double score = row.score;
    // A level other than the song's default keeps its own bests (classic, strict and timed runs'
    // apart), and leaves the song's own as they were.
    const size_t index = level_song_index(&song);
    if (index < level_songs && g.levels.playing >= 0 && !is_default_level(index, g.levels.playing)) {
        const BestKind kind = g.figures.timed ? BestKind::timed : g.figures.strict ? BestKind::strict : BestKind::classic;
        const LevelBestStore r = store_level_best(f, s, index, g.levels.playing, kind, score);
        if (r.stored) tell_store_result(g, r.result);
        return;
    }
    // Timed runs and strict runs keep their own bests and leave the song's own best as it was.
    if (g.figures.timed) {
        if (&song == &imported_song) {  // a song folder's timed best sits beside its classic one
            if (!(score > row.timed_best)) return;
            row.timed_best = score;
            take_store_result(g, row.timed_best, g.songs().store_best(f, score));
            return;
        }
        if (std::optional<rt::BestStore> r = settings::store_timed_best(f, s, song, score)) tell_store_result(g, *r);
        return;
    }
    if (g.figures.strict) {
        if (std::optional<rt::BestStore> r = settings::store_strict_best(f, s, song, score)) tell_store_result(g, *r);
        return;
    }
    double& best = row.best;
    if (!(score > best)) return;
    // The best in memory is raised whatever becomes of the store: the song list shows it.
    best = score;
    if (&song == &imported_song) {
        take_store_result(g, best, g.songs().store_best(f, best));
        return;
    }
    take_store_result(g, best, f.storage().store_best(song.best_file, best_section, song.best_key, best));
}

// The line that tells a failed store, in the screen's own lettering, low on the results card.
void draw_store_notice(rt::Frame& f, const Names& n, const std::string& notice) {
    if (notice.empty()) return;
    rt::Renderer& d = f.gfx();
    begin_overlay(d);
    // On a dark band of its own, so that the highway's lines do not run through it.
    d.set_colour(rt::colour_black);
    d.set_alpha(0.7);
    d.draw_rectangle(40, notice_y - 4, 600, notice_y + 12, false);
    d.set_alpha(1);
    d.set_font(n.fonts.font_figures);
    d.set_colour(rt::colour_red);
    d.set_halign(rt::HAlign::center);
    d.draw_text(320, notice_y, notice);
    d.set_halign(rt::HAlign::left);
    end_overlay(d);
}

// WATCH: a neon-edged plate like the screen's buttons, in the overlay's half-height space.
void draw_watch_button(rt::Frame& f, const Names& n) {
    rt::Renderer& d = f.gfx();
    const replays::Box& b = replays::watch_button;
    begin_overlay(d);
    d.set_colour(rt::colour_rgb(40, 16, 72));
    d.set_alpha(0.85);
    d.draw_rectangle(b.left, b.top / 2, b.right, b.bottom / 2, false);
    d.set_alpha(1);
    d.set_colour(rt::colour_rgb(176, 120, 255));
    for (int i = 0; i < 2; ++i) d.draw_rectangle(b.left + i, b.top / 2 + i, b.right - i, b.bottom / 2 - i, true);
    d.set_font(n.fonts.font_figures);
    d.set_colour(rt::colour_white);
    d.set_halign(rt::HAlign::center);
    d.draw_text((b.left + b.right) / 2, (b.top + b.bottom) / 4 - 6, replays::watch_word);
    d.set_halign(rt::HAlign::left);
    end_overlay(d);
}

void define_marker(rt::World& w, Game& g) {
    std::vector<rt::Overlap> overlaps;
    for (const char* tab : yellow_tab_forms)
        overlaps.push_back({tab, [&g](rt::Frame& f, rt::Instance& self, rt::Instance&) {
                                if (const SongEntry* song = active_song(g.state)) f.goto_room(g.names.song(song->id).end_room);
                                f.destroy(self);
                            }});
    w.define({.name = "obj_pindah_room",
              .visible = false,
              .sprite = "spr_end_marker",
              .image_speed = 0,
              .overlaps = std::move(overlaps)});
}

// The builder's timers: the numbers show one after another, each with its sound, then the way out.
enum BuilderTimer : int { show_score, show_hits, show_misses, show_way_out };

void define_results_builder(rt::World& w, Game& g, const SongEntry& song, const rt::KindRef& way_out) {
    const Names& n = g.names;
    const rt::KindRef score_kind = w.kind_ref(song.results_score), hits_kind = w.kind_ref(song.results_hits),
                      misses_kind = w.kind_ref(song.results_misses);
    // The builder reveals the numbers one after another, then the way out. It also lays the
    // screen's picture under everything. A new best is stored the moment the results are known,
    // in the room's first frame: a player who closes the game on this screen keeps it.
    w.define({.name = song.results_builder,
              .depth = depths::overlay_back,
              .on_create =
                  [&g, &song](rt::Frame& f, rt::Instance& self) {
                      // A replay watched again is no new run, and a practice play (slowed down)
                      // is no run to be measured against others: neither stores a best. A
                      // practice play keeps its replay, as an ordinary run.
                      const bool watched = replays::watching(g);
                      const bool practised = g.practice.active;
                      g.figures.may_be_best = !watched && !practised;
                      const bool best = g.figures.may_be_best && new_best(g.state.row(song).score, g.figures);
                      if (!watched && !practised) store_new_best(f, g, song);
                      replays::song_ends(f, g, song, best);
                      self.set_timer(show_score, 10);
                      self.set_timer(show_hits, 20);
                      self.set_timer(show_misses, 30);
                      self.set_timer(show_way_out, 60);
                  },
              .on_timer =
                  [&g, score_kind, hits_kind, misses_kind, way_out, retry = w.kind_ref("retry_berakhir"), &n](
                      rt::Frame& f, rt::Instance&, int timer) {
                      switch (timer) {
                          case show_score:
                              f.create(score_kind, 0, 0);
                              play_sound(f, n.sounds.start1);
                              break;
                          case show_hits:
                              f.create(hits_kind, 0, 0);
                              play_sound(f, n.sounds.start2);
                              break;
                          case show_misses:
                              f.create(misses_kind, 0, 0);
                              play_sound(f, n.sounds.start3);
                              break;
                          case show_way_out:
                              f.create(way_out, exit_x, exit_y);
                              if (g.figures.timed) f.create(retry, retry_x, exit_y);
                              break;
                          default:
                              break;
                      }
                  },
              // WATCH comes with the way out.
              .on_step = [&g, way_out](rt::Frame& f, rt::Instance&) { replays::results_step(f, g, f.count(way_out) > 0); },
              .draw =
                  [&g, way_out](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      begin_overlay(d);
                      d.draw_background(g.names.backgrounds.bg_results, 0, 0);
                      end_overlay(d);
                      draw_store_notice(f, g.names, g.notices.best);
                      if (replays::can_watch_last(g) && f.count(way_out) > 0) draw_watch_button(f, g.names);
                  }});
}

void define_results(rt::World& w, Game& g, const SongEntry& song) {
    GameState& s = g.state;
    const rt::KindRef way_out = w.kind_ref("back_berakhir");
    const Names& n = g.names;

    define_results_builder(w, g, song, way_out);

    const double& score = s.row(song).score;
    w.define({.name = song.results_score,
              .depth = depths::overlay,
              // Leaving the results leads to the song list, unless RETRY asked for the song again or
              // WATCH leads to the run again.
              .on_room_end =
                  [&g](rt::Frame& f, rt::Instance&) {
                      if (!g.figures.retry && !replays::about_to_watch(g)) f.goto_room(g.names.rooms.list_lagu);
                  },
              .draw = [&score, &n](rt::Frame& f, rt::Instance&) {
                  const double v = score;
                  draw_number(f, n, results_score_x(v), v);
              }});
    w.define({.name = song.results_hits,
              .depth = depths::overlay,
              .draw = [&s, &n](rt::Frame& f, rt::Instance&) { draw_number(f, n, results_hits_x(s.dapat), s.dapat); }});
    w.define({.name = song.results_misses,
              .depth = depths::overlay,
              .draw = [&g, &score, way_out](rt::Frame& f, rt::Instance&) {
                  const GameState& st = g.state;
                  draw_number(f, g.names, results_misses_x(st.tinggal), st.tinggal);
                  // The figures show with the last of the numbers, the badges with the way out.
                  draw_run_figures(f, g, score, f.count(way_out) > 0);
              }});

    const std::string label = song.label;
    const int colour = title_colour(song);
    const bool imported = &song == &imported_song;
    w.define({.name = song.results_title,
              .depth = depths::overlay,
              .draw = [label, colour, imported, &g](rt::Frame& f, rt::Instance&) {
                  rt::Renderer& d = f.gfx();
                  begin_overlay(d);
                  d.set_font(g.names.fonts.font7);
                  d.set_colour(colour);
                  d.set_halign(rt::HAlign::left);
                  if (imported)  // a player's own song: its title, centred over the numbers
                      d.set_halign(rt::HAlign::center);
                  d.draw_text(imported ? 320 : 258, 50,
                              imported ? fitted_title(d, g.songs().chosen().title, imported_title_px) : label);
                  end_overlay(d);
              }});
}

// The same song again, at the same level and in the same style (the song room reads them afresh).
void retry(rt::Frame& f, Game& g) {
    const SongEntry* song = active_song(g.state);
    if (!song) return;
    g.figures.retry = true;
    f.goto_room(g.names.song(song->id).song_room);
}

void define_retry_button(rt::World& w, Game& g) {
    w.define({.name = "retry_berakhir",
              .mask = rt::Box{0, 0, retry_width, retry_height},
              .depth = depths::overlay,
              .on_key_release =
                  [&g](rt::Frame& f, rt::Instance&, int key) {
                      if (key == rt::key::R) retry(f, g);
                  },
              .on_tap = [&g](rt::Frame& f, rt::Instance&) { retry(f, g); },
              .draw =
                  [&g](rt::Frame& f, rt::Instance& self) {
                      // A face as high as the way out's, a rim of lighter green, the word in the
                      // results' lettering.
                      rt::Renderer& d = f.gfx();
                      begin_overlay(d);
                      const double x0 = self.x + 4, x1 = self.x + retry_width - 4;
                      const double y0 = self.y + 9, y1 = self.y + retry_height - 17;
                      d.set_colour(retry_rim);
                      d.draw_rectangle(x0 - 3, y0 - 2, x1 + 3, y1 + 2, false);
                      d.set_colour(retry_face);
                      d.draw_rectangle(x0, y0, x1, y1, false);
                      d.set_font(g.names.fonts.font7);
                      d.set_colour(rt::colour_white);
                      d.set_halign(rt::HAlign::center);
                      d.draw_text(self.x + retry_width / 2, (y0 + y1) / 2 - 8, "RETRY");
                      d.set_halign(rt::HAlign::left);
                      end_overlay(d);
                  }});
}

void define_exit_button(rt::World& w, const Names& n) {
    const rt::SpriteRef sprite = w.sprite_ref("spr_back_results");
    w.define({.name = "back_berakhir",
              .depth = depths::overlay,
              .sprite = "spr_back_results",
              .image_speed = 0,
              .on_key_release =
                  [&n](rt::Frame& f, rt::Instance&, int key) {
                      if (is_back_key(f, key)) f.goto_room(n.rooms.list_lagu);
                  },
              .on_tap = [&n](rt::Frame& f, rt::Instance&) { f.goto_room(n.rooms.list_lagu); },
              .draw =
                  [sprite](rt::Frame& f, rt::Instance& self) {
                      rt::Renderer& d = f.gfx();
                      begin_overlay(d);
                      d.draw_sprite(sprite, 0, self.x, self.y);
                      end_overlay(d);
                  }});
}

}  // namespace

double results_score_x(double s) {
    if (s < 10) return 95;
    if (s < 100) return 80;
    if (s < 1000) return 75;
    if (s < 10000) return 70;
    if (s < 100000) return 60;
    return 55;
}

double results_hits_x(double d) {
    if (d < 10) return 320;
    if (d < 100) return 310;
    return 305;
}

double results_misses_x(double t) {
    if (t < 10) return 525;
    if (t < 100) return 515;
    return 510;
}

void register_results(rt::World& w, Game& g) {
    define_marker(w, g);
    for (size_t i = 0; i < playable_songs; ++i) define_results(w, g, song_table[i]);
    define_results(w, g, imported_song);
    define_exit_button(w, g.names);
    define_retry_button(w, g);
}

// A title longer than the screen is cut, on a whole character, and ends in an ellipsis.
std::string fitted_title(rt::Renderer& d, const std::string& text, double px) {
    if (d.text_width(text) <= px) return text;
    std::string t = text;
    while (!t.empty() && d.text_width(t + "...") > px) library::drop_last_character(t);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t + "...";
}

}  // namespace game::songflow
