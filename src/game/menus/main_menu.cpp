// The main menu: start, settings and exit buttons, the music disc, the backdrop and the menu music.
#include "game/core/song_ops.hpp"
#include "game/menus/menu_layout.hpp"
#include "game/menus/menus.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::menus {

namespace {

// The kind's definition, its creation and the tap that restarts the music share this speed, so a
// disc stopped at 0 turns again exactly as it did at first.
constexpr double disc_turning = 0.5;
// A larger depth lies further back: the caption, at this plus 1, is drawn under the buttons, and
// the backdrop at 100000 under both.
constexpr double button_depth = 0;
constexpr double backdrop_depth = 100000;  // behind everything

}  // namespace

// The handlers defined here run long after this returns and hold references into `g`, its names
// and its options, so `g` must outlive the kinds registered in `w`.
void register_main_menu(rt::World& w, Game& g) {
    const Names& n = g.names;
    const rt::SoundRef& menu_music = n.sounds.bg_sound;
    w.define({.name = "obj_mulai",
              .depth = button_depth,
              .sprite = "spr_start",
              .image_speed = 0.1,
              .on_create = [](rt::Frame&, rt::Instance& self) { self.image_speed = 0.1; },
              .on_tap = [&n](rt::Frame& f, rt::Instance&) { f.goto_room(n.rooms.list_lagu); }});

    w.define({.name = "object96",
              .depth = button_depth,
              .sprite = "spr_settings",
              .image_speed = 0,
              .on_tap = [&n](rt::Frame& f, rt::Instance&) { f.goto_room(n.rooms.room_setting); }});

    w.define({.name = "obj_exit",
              .depth = button_depth,
              .sprite = "spr_exit",
              .image_speed = 0,
              .on_create =
                  [&g](rt::Frame& f, rt::Instance& self) {
                      // The option is read as each button is created: with it set the button
                      // removes itself, leaving nothing to tap to end the game. Changing it later
                      // does not affect a button already made.
                      if (g.options.on_page) f.destroy(self);
                  },
              .on_tap = [](rt::Frame& f, rt::Instance&) { f.end_game(); }});

    // The disc turns while the menu music plays; a tap switches both.
    w.define({.name = "obj_cd",
              .depth = button_depth,
              .sprite = "spr_cd",
              .image_speed = disc_turning,
              .on_create = [](rt::Frame&, rt::Instance& self) { self.image_speed = disc_turning; },
              .on_tap =
                  [&menu_music](rt::Frame& f, rt::Instance& self) {
                      // The choice rests on what the audio reports, not on the disc's own speed,
                      // so the first tap is right even when `loop_sound` started the music.
                      if (f.audio().is_playing(menu_music)) {
                          f.audio().stop(menu_music);
                          self.image_speed = 0;
                      } else {
                          loop_sound(f, menu_music);
                          self.image_speed = disc_turning;
                      }
                  }});

    // Starts the menu music unless it already plays, so coming back to the menu does not restart it.
    w.define({.name = "loop_sound",
              .visible = false,
              .on_create =
                  [&menu_music](rt::Frame& f, rt::Instance&) {
                      // This looks only at whether the music plays now. Music switched off at the
                      // disc therefore starts again when the next `loop_sound` is created.
                      if (!f.audio().is_playing(menu_music)) loop_sound(f, menu_music);
                  }});

    w.define({.name = "draw_back",
              .depth = backdrop_depth,
              .draw =
                  [&n](rt::Frame& f, rt::Instance& self) {
                      // Following the view keeps the picture still on the display: with the view
                      // at y = 100 it is drawn at room y 100, which is display y 0.
                      self.x = f.view().x;
                      self.y = f.view().y;
                      f.gfx().draw_background(n.backgrounds.background8, self.x, self.y);
                  }});

    // What the disc does, under it.
    w.define({.name = "disc_caption",
              .depth = button_depth + 1,
              .draw =
                  [&n](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      d.set_halign(rt::HAlign::center);
                      d.set_colour(rt::colour_white);
                      d.set_font(n.fonts.font4);
                      d.draw_text(menu_layout::centre_x, menu_layout::disc_caption_y, "Music on / off");
                      // Alignment stays set on the renderer after this handler, so it is put back
                      // to left for texts drawn later.
                      d.set_halign(rt::HAlign::left);
                  }});
}

}  // namespace game::menus
