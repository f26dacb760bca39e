// The controls screen, reached from the settings screen: a row for each lane and for pause and
// back, showing the gamepad's and the joystick's button. Tap a row (or highlight it and press A),
// then press the button to give it: it goes to the map of the kind of controller it came from,
// and the map is stored in controls.ini at once. "Reset" stores the defaults; back returns to the
// settings screen.
#include <string>

#include "game/controls/controls.hpp"
#include "game/core/song_ops.hpp"
#include "game/menus/menu_layout.hpp"
#include "game/menus/screen_button.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/keys.hpp"

namespace game::controls {

namespace pad = rt::pad;

namespace {

constexpr double row_left = 40, row_right = 600, row_height = 76, first_row_y = 170;
constexpr double reset_y = 740;
constexpr int button_fill = menu_look::button_fill;
constexpr std::array<const char*, action_count> row_kinds = {"controls_green", "controls_red", "controls_yellow",
                                                            "controls_blue", "controls_orange", "controls_pause",
                                                            "controls_back_key"};
constexpr std::array<const char*, action_count> row_labels = {"Green", "Red", "Yellow", "Blue", "Orange", "Pause",
                                                             "Back"};
// The lanes' colours (blue, green, red), and the game's gold for the other rows.
constexpr std::array<int, action_count> row_colours = {0x20b020, 0x2020d0, 0x10c8e8, 0xd07020, 0x1080f0, 0x47c5e8,
                                                      0x47c5e8};


double row_y(int i) { return first_row_y + i * row_height; }

void draw_button(rt::Renderer& d, double l, double t, double r, double b) { menu_look::draw_plate(d, l, t, r, b); }

void store(rt::Frame& f, Session& s) { f.storage().store(controls_file, controls_ini(s.controls)); }

// The button goes to the action; an action that had it takes the action's old button, so that
// no button ever holds two.
void assign(Session& s, pad::Kind kind, int action, int button) {
    PadMap& m = s.controls.of(kind);
    const int other = m.action_of(button);
    if (other >= 0) m.button[static_cast<size_t>(other)] = m.button[static_cast<size_t>(action)];
    m.button[static_cast<size_t>(action)] = button;
}

void draw_plate(rt::Renderer& d, double top, double bottom, int colour, bool waiting) {
    d.set_colour(waiting ? rt::colour_black : button_fill);
    d.set_alpha(0.92);
    d.draw_rectangle(row_left, top, row_right, bottom, false);
    d.set_alpha(1);
    d.set_colour(colour);
    d.draw_rectangle(row_left, top, row_left + 14, bottom, false);
    d.draw_rectangle(row_left, top, row_right, bottom, true);
}

// The heading, a plate for each row with its gamepad and joystick buttons, and the reset button.
void draw_screen(rt::Renderer& d, const Names::Fonts& fonts, const Session& s) {
    const int colour = d.colour();
    // Under the settings screen's own heading, on its panel.
    d.set_halign(rt::HAlign::center);
    d.set_font(fonts.font2);
    d.set_colour(button_fill);
    d.draw_text(320, 96, s.capturing >= 0 ? "CONTROLS: press a button on the controller"
                                           : "CONTROLS: tap a row, then press its button");
    for (int i = 0; i < action_count; ++i) {
        const double y = row_y(i);
        const bool waiting = s.capturing == i;
        draw_plate(d, y - row_height / 2 + 4, y + row_height / 2 - 4, row_colours[static_cast<size_t>(i)], waiting);
        d.set_colour(rt::colour_white);
        d.set_halign(rt::HAlign::left);
        d.set_font(fonts.font2);
        d.draw_text(row_left + 30, y - 16, row_labels[static_cast<size_t>(i)]);
        d.set_font(fonts.font4);
        const size_t a = static_cast<size_t>(i);
        const std::string buttons =
            waiting ? "press a button..."
                    : pad::button_name(pad::Kind::gamepad, s.controls.gamepad.button[a]) + "  /  " +
                          pad::button_name(pad::Kind::joystick, s.controls.joystick.button[a]);
        d.set_halign(rt::HAlign::right);
        d.draw_text(row_right - 20, y - 13, buttons);
    }
    d.set_halign(rt::HAlign::center);
    d.set_font(fonts.font2);
    draw_button(d, row_left, reset_y - 30, row_right, reset_y + 30);
    d.set_colour(rt::colour_white);
    d.draw_text(320, reset_y - 16, "Reset to the defaults");
    d.set_halign(rt::HAlign::left);
    d.set_colour(colour);
}

}  // namespace

void register_controls_screen(rt::World& w, Game& g, const std::shared_ptr<Session>& s) {
    const Names& n = g.names;
    for (int i = 0; i < action_count; ++i) {
        w.define({.name = row_kinds[static_cast<size_t>(i)],
                  .mask = rt::Box{row_left, -row_height / 2 + 4, row_right, row_height / 2 - 4},
                  .on_tap =
                      [s, i, &n](rt::Frame& f, rt::Instance&) {
                          play_sound(f, n.sounds.button_sound);
                          s->capturing = i;
                          s->captured.reset();
                      }});
    }
    w.define({.name = "controls_reset",
              .mask = rt::Box{row_left, -34, row_right, 34},
              .on_tap =
                  [s, &n](rt::Frame& f, rt::Instance&) {
                      play_sound(f, n.sounds.button_sound);
                      s->capturing = -1;
                      s->controls = default_controls();
                      store(f, *s);
                  }});
    // The round back arrow, where every other menu screen has it.
    w.define({.name = "controls_leave",
              .sprite = "spr_back",
              .image_speed = 0,
              .on_tap = [&n](rt::Frame& f, rt::Instance&) { f.goto_room(n.rooms.room_setting); }});

    // The screen's controller: takes the button that came while a row waited, and draws the rows.
    w.define({.name = "controls_screen",
              .on_create =
                  [s](rt::Frame& f, rt::Instance&) {
                      s->capturing = -1;
                      load(f, *s);
                  },
              .on_step =
                  [s](rt::Frame& f, rt::Instance&) {
                      if (s->capturing < 0 || !s->captured) return;
                      assign(*s, s->captured->first, s->capturing, s->captured->second);
                      s->capturing = -1;
                      s->captured.reset();
                      store(f, *s);
                  },
              .on_key_press =
                  [s, &n](rt::Frame& f, rt::Instance&, int key) {
                      if (!songflow::is_back_key(f, key)) return;
                      if (s->capturing >= 0)
                          s->capturing = -1;  // the wait is called off; the map stays
                      else
                          f.goto_room(n.rooms.room_setting);
                  },
              .on_room_end = [s](rt::Frame&, rt::Instance&) { s->capturing = -1; },
              .draw = [s, &n](rt::Frame& f, rt::Instance&) { draw_screen(f.gfx(), n.fonts, *s); }});

    std::vector<rt::Placement> p = {{"settings_backdrop", 0, 0}, {"controls_screen", 0, 0}};
    for (int i = 0; i < action_count; ++i) p.push_back({row_kinds[static_cast<size_t>(i)], 0, row_y(i)});
    p.push_back({"controls_reset", 0, reset_y});
    p.push_back({"controls_leave", menu_layout::back_dx, menu_layout::back_dy});
    w.define_room({.name = "room_controls",
                   .width = 640,
                   .height = 960,
                   .view = {0, 0, 640, 960},
                   .instances = std::move(p),
                   .start_code = [](rt::Frame& f) { f.gfx().end_3d(); }});

    // The way in, on the settings screen.
    constexpr double entry_w = menu_layout::screen_button_w, entry_h = menu_layout::screen_button_h;
    w.define({.name = "controls_entry",
              .mask = rt::Box{-entry_w / 2, -entry_h / 2, entry_w / 2, entry_h / 2},
              .on_tap = [&n](rt::Frame& f, rt::Instance&) {
                  play_sound(f, n.sounds.button_sound);
                  f.goto_room(n.rooms.room_controls);
              },
              .draw = [&n](rt::Frame& f, rt::Instance& self) {
                  menu_look::draw_button(f.gfx(), n.fonts, self.x, self.y, entry_w, entry_h, "CONTROLS");
              }});
}

}  // namespace game::controls
