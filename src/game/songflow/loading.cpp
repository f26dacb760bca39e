// The loading screen of a song room and the start of the song: the overlay objects, each song's
// loading controller and its starter.
#include <array>
#include <string>

#include "game/core/depths.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::songflow {

namespace {

constexpr int loading_frames = 300;
constexpr int first_icon_frames = 20;   // from the start, and between two rounds of icons
constexpr int next_icon_frames = 30;
constexpr int icons_gone_frames = 10;
constexpr int tombol_back_frames = 19;  // after the starter's creation
constexpr int scroll_start_frames = 20;

constexpr std::array<const char*, 3> guitar_icons = {"gitar1", "gitar2", "gitar3"};
constexpr std::array<double, 3> guitar_icon_x = {420, 490, 560};
constexpr double guitar_icon_y = 385;

// The notes that the three old loading controllers put to sleep at the end of loading, as the
// chart loader does; the activation window wakes them again.
constexpr std::array<const char*, 15> note_kinds = {
    "obj_green",     "obj_red",       "obj_yellow",     "obj_blue",    "obj_orange",
    "hijau_panjang", "merah_panjang", "kuning_panjang", "biru_panjang", "orange_panjang",
    "garis_hijau",   "garis_merah",   "garis_kuning",   "garis_biru",  "garis_orange"};

bool puts_notes_to_sleep(const std::string& controller) {
    return controller == "object276" || controller == "object278" || controller == "object297";
}

void destroy_all(rt::Frame& f, const char* kind) {
    f.each(kind, [&f](rt::Instance& i) { f.destroy(i); });
}

void destroy_icons(rt::Frame& f) {
    for (const char* icon : guitar_icons) destroy_all(f, icon);
}

void define_overlay(rt::World& w) {
    w.define({.name = "obj_hitam",
              .depth = depths::overlay_front,
              .draw =
                  [](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      begin_overlay(d);
                      // The picture is a frame with a clear middle (it is the HUD's too): a dark
                      // veil behind it makes the loading screen cover the still highway.
                      const int colour = d.colour();
                      const double alpha = d.alpha();
                      d.set_colour(rt::colour_black);
                      d.set_alpha(0.82);
                      d.draw_rectangle(0, 0, 640, 480, false);
                      d.set_colour(colour);
                      d.set_alpha(alpha);
                      d.draw_background("tesyu", 0, 0);
                      end_overlay(d);
                  }});
    // The text and the icons stand in front of the picture.
    w.define({.name = "text_loading",
              .depth = depths::overlay_front - 1,
              .draw =
                  [](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      begin_overlay(d);
                      d.set_font("font_loading");
                      d.set_colour(rt::colour_white);
                      d.set_halign(rt::HAlign::left);
                      d.draw_text(200, 430, "Loading . . .");
                      end_overlay(d);
                  }});
    for (size_t i = 0; i < guitar_icons.size(); ++i) {
        const double x = guitar_icon_x[i];
        w.define({.name = guitar_icons[i],
                  .depth = depths::overlay_front - 1,
                  .draw =
                      [x](rt::Frame& f, rt::Instance&) {
                          rt::Renderer& d = f.gfx();
                          begin_overlay(d);
                          d.draw_sprite("sprite5", 0, x, guitar_icon_y);
                          end_overlay(d);
                      }});
    }
}

void define_loading_controller(rt::World& w, const SongEntry& song) {
    const std::string starter = song.starter;
    const bool sleeps_notes = puts_notes_to_sleep(song.loading_controller);
    w.define({.name = song.loading_controller,
              .visible = false,
              .on_create =
                  [](rt::Frame& f, rt::Instance& self) {
                      self.set_timer(0, first_icon_frames);
                      self.set_timer(5, loading_frames);
                      f.create("obj_hitam", 0, 0);
                      f.create("text_loading", 0, 0);
                  },
              .on_timer =
                  [starter, sleeps_notes](rt::Frame& f, rt::Instance& self, int n) {
                      switch (n) {
                          case 0:
                              f.create("gitar1", 0, 0);
                              self.set_timer(1, next_icon_frames);
                              break;
                          case 1:
                              f.create("gitar2", 0, 0);
                              self.set_timer(2, next_icon_frames);
                              break;
                          case 2:
                              f.create("gitar3", 0, 0);
                              self.set_timer(3, next_icon_frames);
                              break;
                          case 3:
                              destroy_icons(f);
                              self.set_timer(4, icons_gone_frames);
                              break;
                          case 4:
                              self.set_timer(0, first_icon_frames);
                              break;
                          case 5:
                              destroy_icons(f);
                              f.destroy(self);
                              f.create(starter, 0, 0);
                              destroy_all(f, "text_loading");
                              destroy_all(f, "obj_hitam");
                              if (sleeps_notes)
                                  for (const char* note : note_kinds) f.deactivate_kind(note);
                              break;
                          default:
                              break;
                      }
                  }});
}

void define_starter(rt::World& w, Game& g, const SongEntry& song) {
    // A song with a room starts its music through its music-sync object, which keeps it in step
    // with the highway; the others play their sound once.
    const std::string music_sync = song.playable() ? song.music_sync : "";
    const std::string sound = song.sound;
    w.define({.name = song.starter,
              .visible = false,
              .on_create =
                  [](rt::Frame&, rt::Instance& self) {
                      self.set_timer(1, tombol_back_frames);
                      self.set_timer(0, scroll_start_frames);
                  },
              .on_timer =
                  [&g, music_sync, sound](rt::Frame& f, rt::Instance& self, int n) {
                      if (n == 1) {
                          f.create("tombol_back", 0, 0);
                          if (!music_sync.empty())
                              f.each(music_sync, [](rt::Instance& sync) { sync.set_timer(1, 1); });
                          else
                              play_sound(f, sound);
                      } else if (n == 0) {
                          // Paused in the frame before (the watcher comes one frame earlier): the
                          // lanes stay shut, and the resume brings the lane controller.
                          if (g.state.jalan == 0) f.create("control_tombol", 0, 0);
                          // The scroll controller has no creation behaviour of its own to run.
                          f.change_kind(self, "diujung_jalan2", rt::World::Change::quiet);
                      }
                  }});
}

}  // namespace

void begin_overlay(rt::Renderer& d) {
    d.set_projection_ortho(0, 0, 640, 480);
    d.set_depth_test(false);
}

void end_overlay(rt::Renderer& d) { d.set_depth_test(true); }

void register_loading(rt::World& w, Game& g) {
    define_overlay(w);
    for (const SongEntry& song : song_table) {
        define_loading_controller(w, song);
        define_starter(w, g, song);
    }
    define_loading_controller(w, imported_song);
    define_starter(w, g, imported_song);
}

}  // namespace game::songflow
