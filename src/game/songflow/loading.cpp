// The loading screen of a song room and the start of the song: the overlay objects, each song's
// loading controller and its starter.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/core/depths.hpp"
#include "game/core/instance_values.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/highway/lanes.hpp"
#include "game/replays/replays.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::songflow {

namespace {

constexpr int loading_frames = 300;
// Timed play waits only while the song gets ready: long enough to read what is coming, and no
// more than a second in all (a song still not ready then loads as its first play asks for it).
constexpr int timed_loading_min_frames = 15;
constexpr int timed_loading_max_frames = 30;
constexpr int first_icon_frames = 20;   // from the start, and between two rounds of icons
constexpr int next_icon_frames = 30;
constexpr int icons_gone_frames = 10;
constexpr int tombol_back_frames = 19;  // after the starter's creation
constexpr int scroll_start_frames = 20;

// The loading controller's timers: the three guitar icons shown one after another, cleared, and
// the round again after a pause, until the loading's own end.
enum LoadingTimer : int { first_icon, second_icon, third_icon, icons_gone, icons_again, loading_done };
// The starter's: the lanes and the scroll controller, and a frame before them the back button
// and the music.
enum StarterTimer : int { lanes_open, music_start };

constexpr std::array<const char*, 3> guitar_icons = {"gitar1", "gitar2", "gitar3"};
constexpr std::array<double, 3> guitar_icon_x = {420, 490, 560};
constexpr double guitar_icon_y = 385;
constexpr int coming_title_colour = rt::colour_rgb(0xff, 0x6e, 0xc8);  // the game's neon pink
constexpr int coming_hint_colour = rt::colour_rgb(0xc9, 0xf6, 0xff);
constexpr int coming_panel_colour = rt::colour_rgb(0x2c, 0x1e, 0x5e);  // as the results' panel
constexpr int coming_rim_colour = rt::colour_rgb(0x8d, 0x7b, 0xd0);

// The three old loading controllers put every note kind (note_kinds) to sleep at the end of
// loading, as the chart loader does; the activation window wakes them again.

bool puts_notes_to_sleep(const std::string& controller) {
    return controller == "object276" || controller == "object278" || controller == "object297";
}

void destroy_all(rt::Frame& f, const rt::KindRef& kind) {
    f.each(kind, [&f](rt::Instance& i) { f.destroy(i); });
}

// The kinds the loading controllers create and destroy, looked up once.
struct LoadingKinds {
    rt::KindRef veil, text;
    std::array<rt::KindRef, 3> icons;
    std::array<rt::KindRef, note_kinds.size()> notes;

    explicit LoadingKinds(rt::World& w) : veil(w.kind_ref("obj_hitam")), text(w.kind_ref("text_loading")) {
        for (size_t i = 0; i < icons.size(); ++i) icons[i] = w.kind_ref(guitar_icons[i]);
        for (size_t i = 0; i < notes.size(); ++i) notes[i] = w.kind_ref(note_kinds[i]);
    }
};

void destroy_icons(rt::Frame& f, const LoadingKinds& k) {
    for (const rt::KindRef& icon : k.icons) destroy_all(f, icon);
}

// What plays the lanes, as a player on this system has them: a touch screen's lanes, else the keys.
const char* how_to_play(rt::OsKind os) {
    return os == rt::OsKind::android || os == rt::OsKind::ios ? "Play: touch the lanes"
                                                              : "Keys: A S D F G hold the lanes, Escape pauses";
}

// What a song folder says of itself besides its title: its album and year, who charted it, and
// its own line for the loading screen.
std::vector<std::string> about_song(const ImportedPlay& p) {
    std::vector<std::string> lines;
    std::string album = p.album;
    if (!p.year.empty()) album += (album.empty() ? "" : ", ") + p.year;
    if (!album.empty()) lines.push_back(album);
    if (!p.charter.empty()) lines.push_back("Charted by " + p.charter);
    if (!p.loading_phrase.empty()) lines.push_back(p.loading_phrase);
    return lines;
}

// In the dark middle of the loading screen: what is about to play, and how it is played.
void draw_coming_song(rt::Renderer& d, const Game& g, rt::OsKind os) {
    const SongEntry* song = active_song(g.state);
    if (!song) return;
    const bool imported = song == &imported_song;
    const std::vector<std::string> about = imported ? about_song(g.songs().chosen()) : std::vector<std::string>{};
    constexpr double line_dy = 18;
    const double hints_y = 228 + line_dy * static_cast<double>(about.size());
    const double bottom = hints_y + 56;
    const double alpha = d.alpha();
    d.set_alpha(0.72);
    d.set_colour(coming_panel_colour);
    d.draw_rectangle(60, 160, 580, bottom, false);
    d.set_alpha(alpha);
    d.set_colour(coming_rim_colour);
    d.draw_rectangle(60, 160, 580, bottom, true);
    d.set_halign(rt::HAlign::center);
    d.set_font(g.names.fonts.font7);
    d.set_colour(coming_title_colour);
    d.draw_text(320, 180, fitted_title(d, imported ? g.songs().chosen().title : song->label, 560));
    d.set_font(g.names.fonts.font_figures);
    d.set_colour(coming_title_colour);
    for (size_t i = 0; i < about.size(); ++i) d.draw_text(320, 214 + line_dy * static_cast<double>(i), fitted_title(d, about[i], 500));
    d.set_colour(coming_hint_colour);
    d.draw_text(320, hints_y, "Hold a lane as its note reaches the tab");
    d.draw_text(320, hints_y + line_dy, "Long notes: keep holding");
    d.draw_text(320, hints_y + 2 * line_dy, how_to_play(os));
    d.set_halign(rt::HAlign::left);
    d.set_colour(rt::colour_white);
}

void define_overlay(rt::World& w, const Game& g) {
    // The picture is a frame with a clear middle (it is the HUD's too): an opaque black veil behind
    // it hides the still highway, which is then not drawn at all while the song loads.
    w.define({.name = "obj_hitam",
              .depth = depths::overlay_front,
              .veil = 1,
              .draw =
                  [&g](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      begin_overlay(d);
                      d.draw_background(g.names.backgrounds.tesyu, 0, 0);
                      draw_coming_song(d, g, f.system().os());
                      end_overlay(d);
                  }});
    // The text and the icons stand in front of the picture.
    w.define({.name = "text_loading",
              .depth = depths::overlay_front - 1,
              .draw =
                  [&g](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      begin_overlay(d);
                      d.set_font(g.names.fonts.font_loading);
                      d.set_colour(rt::colour_white);
                      d.set_halign(rt::HAlign::left);
                      d.draw_text(200, 430, "Loading . . .");
                      end_overlay(d);
                  }});
    const rt::SpriteRef guitar = w.sprite_ref("sprite5");
    for (size_t i = 0; i < guitar_icons.size(); ++i) {
        const double x = guitar_icon_x[i];
        w.define({.name = guitar_icons[i],
                  .depth = depths::overlay_front - 1,
                  .draw =
                      [x, guitar](rt::Frame& f, rt::Instance&) {
                          rt::Renderer& d = f.gfx();
                          begin_overlay(d);
                          d.draw_sprite(guitar, 0, x, guitar_icon_y);
                          end_overlay(d);
                      }});
    }
}

// The song's sounds, as its music sync starts them.
std::vector<rt::SoundRef> sounds_of(const Game& g, const SongEntry& song) {
    if (song.id == SongId::impor) return g.songs().chosen().sounds;
    const SongNames& names = g.names.song(song.id);
    return {names.sound, names.charted};
}

bool song_ready(rt::Frame& f, const Game& g, const SongEntry& song) {
    bool ready = true;
    for (const rt::SoundRef& sound : sounds_of(g, song)) ready = f.audio().ready(sound) && ready;
    return ready;
}

bool timed_loading_done(rt::Frame& f, Game& g, const SongEntry& song, int waited) {
    const std::optional<int> watched = replays::watched_loading_frames(g);
    return timed_loading_over(waited, !watched && waited >= timed_loading_min_frames && song_ready(f, g, song), watched);
}

void define_loading_controller(rt::World& w, Game& g, const SongEntry& song) {
    const rt::KindRef starter = w.kind_ref(song.starter);
    const bool sleeps_notes = puts_notes_to_sleep(song.loading_controller);
    const LoadingKinds k(w);
    w.define({.name = song.loading_controller,
              .visible = false,
              .on_create =
                  [k, &g, &song](rt::Frame& f, rt::Instance& self) {
                      self.set_timer(first_icon, first_icon_frames);
                      // The room's start decides the style the same way, just after this.
                      if (timed_style(g)) {
                          for (const rt::SoundRef& sound : sounds_of(g, song)) f.audio().prepare(sound);
                          value_slot(self, values::waited_frames) = 1;
                          self.set_timer(loading_done, 1);
                      } else {
                          self.set_timer(loading_done, loading_frames);
                      }
                      f.create(k.veil, 0, 0);
                      f.create(k.text, 0, 0);
                  },
              .on_timer =
                  [starter, sleeps_notes, k, &g, &song](rt::Frame& f, rt::Instance& self, int n) {
                      switch (n) {
                          case first_icon:
                              f.create(k.icons[0], 0, 0);
                              self.set_timer(second_icon, next_icon_frames);
                              break;
                          case second_icon:
                              f.create(k.icons[1], 0, 0);
                              self.set_timer(third_icon, next_icon_frames);
                              break;
                          case third_icon:
                              f.create(k.icons[2], 0, 0);
                              self.set_timer(icons_gone, next_icon_frames);
                              break;
                          case icons_gone:
                              destroy_icons(f, k);
                              self.set_timer(icons_again, icons_gone_frames);
                              break;
                          case icons_again:
                              self.set_timer(first_icon, first_icon_frames);
                              break;
                          case loading_done:
                              if (int waited = static_cast<int>(value_slot(self, values::waited_frames)); waited > 0) {
                                  if (!timed_loading_done(f, g, song, waited)) {
                                      value_slot(self, values::waited_frames) = waited + 1;
                                      self.set_timer(loading_done, 1);
                                      break;
                                  }
                                  replays::loading_ended(g, waited);
                              }
                              destroy_icons(f, k);
                              f.destroy(self);
                              f.create(starter, 0, 0);
                              destroy_all(f, k.text);
                              destroy_all(f, k.veil);
                              if (sleeps_notes)
                                  for (const rt::KindRef& note : k.notes) f.deactivate_kind(note.id());
                              break;
                          default:
                              break;
                      }
                  }});
}

void define_starter(rt::World& w, Game& g, const SongEntry& song) {
    // A song with a room starts its music through its music-sync object, which keeps it in step
    // with the highway; the others play their sound once.
    const bool synced = song.playable();
    const rt::KindRef music_sync = synced ? w.kind_ref(song.music_sync) : rt::KindRef{};
    const rt::SoundRef sound = g.names.song(song.id).sound;
    const rt::KindRef tombol_back = w.kind_ref("tombol_back"), lanes = w.kind_ref("control_tombol"),
                      scroll = w.kind_ref("diujung_jalan2");
    w.define({.name = song.starter,
              .visible = false,
              .on_create =
                  [](rt::Frame&, rt::Instance& self) {
                      self.set_timer(music_start, tombol_back_frames);
                      self.set_timer(lanes_open, scroll_start_frames);
                  },
              .on_timer =
                  [&g, synced, music_sync, sound, tombol_back, lanes, scroll](rt::Frame& f, rt::Instance& self, int n) {
                      if (n == music_start) {
                          f.create(tombol_back, 0, 0);
                          if (synced)
                              f.each(music_sync, [](rt::Instance& sync) { sync.set_timer(music_sync_start_timer, 1); });
                          else
                              play_sound(f, sound);
                      } else if (n == lanes_open) {
                          // Paused in the frame before (the watcher comes one frame earlier): the
                          // lanes stay shut, and the resume brings the lane controller.
                          if (g.state.jalan == 0) f.create(lanes, 0, 0);
                          // The scroll controller has no creation behaviour of its own to run.
                          f.change_kind(self, scroll, rt::World::Change::quiet);
                      }
                  }});
}

}  // namespace

bool timed_loading_over(int waited_frames, bool song_ready, std::optional<int> replay_frames) {
    if (replay_frames) return waited_frames >= *replay_frames;
    return waited_frames >= timed_loading_max_frames || (waited_frames >= timed_loading_min_frames && song_ready);
}

void begin_overlay(rt::Renderer& d) {
    d.set_projection_ortho(0, 0, 640, 480);
    d.set_depth_test(false);
}

void end_overlay(rt::Renderer& d) { d.set_depth_test(true); }

void register_loading(rt::World& w, Game& g) {
    define_overlay(w, g);
    for (const SongEntry& song : song_table) {
        define_loading_controller(w, g, song);
        define_starter(w, g, song);
    }
}

}  // namespace game::songflow
