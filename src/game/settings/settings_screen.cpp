// The settings screen: a checkbox each for the miss effect and vibration, and five radio buttons for
// the camera distance. A tap is applied 4 frames later: the file is stored, the global set and the
// control's look changed at the same moment.
#include "game/settings/settings.hpp"
#include <algorithm>
#include <string>

#include "game/menus/menu_layout.hpp"
#include "game/menus/screen_button.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/storage/storage.hpp"

namespace game::settings {

namespace {

constexpr int apply_delay_frames = 4;
constexpr int apply_timer = 0;  // a tapped control's change, apply_delay_frames after the tap
constexpr int label_colour = 255;  // red
constexpr double control_depth = 0;
constexpr double backdrop_depth = 100000;
constexpr double notice_y = 676;  // between the row of screen buttons and the SONGS button

// Taps reach a little past each box and radio button (over its label, over its "N CM"), so that a
// thumb need not hit the small sprite itself.
constexpr rt::Box box_mask{-34, -34, 100, 34};
constexpr rt::Box radio_mask{-56, -80, 56, 40};

struct Checkbox {
    const char* on_box;
    const char* off_box;
    const char* on_label;
    const char* off_label;
    const char* file;
    const char* key;
    Global member;
};

constexpr Checkbox checkboxes[] = {
    {"kotak_betul", "kotak", "on_kotak", "off_kotak", suara_file, suara_key, &GameState::suara},
    {"vibrate_on", "vibrate_off", "on_vibrate", "off_vibrate", getar_file, getar_key, &GameState::getar},
};

struct Text {
    double x, y;
    const char* text;
};
constexpr Text screen_texts[] = {
    {64, 102, "On/Off Effect Failed"}, {64, 227, "Add Distance Camera"}, {64, 273, "1 CM"},
    {192, 273, "2 CM"},                {320, 273, "3 CM"},               {440, 273, "4 CM"},
    {554, 273, "5 CM"},                {64, 431, "On/Off Vibrate"},
};
// The note speed only changes how TIMED is drawn, so its row is on the screen only in TIMED.
constexpr Text note_speed_caption{64, menu_layout::note_speed_caption_y, "Note Speed (TIMED)"};

// The player is told on this screen when a setting could not be stored; it still applies until the
// game ends.
void tell_store(rt::Frame& f, std::string& notice, bool stored) {
    notice = stored ? "" : std::string("Could not save your settings: ") + rt::store_failure_words(f.storage().last_failure());
}

// One key of a settings file, written and stored at once (the store is atomic).
void store_flag(rt::Frame& f, std::string& notice, const char* file, const char* key, bool on) {
    rt::IniFile ini = f.storage().open(file);
    ini.write_string(section, key, on ? "true" : "false");
    tell_store(f, notice, f.storage().store(file, ini));
}

// All five distance keys in one store, `chosen` "true" and the others "false" (none when null).
void store_distances(rt::Frame& f, std::string& notice, const Distance* chosen) {
    rt::IniFile ini = f.storage().open(distance_file);
    for (const Distance& d : distances) ini.write_string(section, d.key, &d == chosen ? "true" : "false");
    tell_store(f, notice, f.storage().store(distance_file, ini));
}

void start_apply_countdown(rt::Frame&, rt::Instance& self) { self.set_timer(apply_timer, apply_delay_frames); }

void draw_label(rt::Frame& f, const rt::FontRef& font, double x, double y, const char* text) {
    rt::Renderer& d = f.gfx();
    d.set_font(font);
    d.set_colour(label_colour);
    d.set_halign(rt::HAlign::left);
    d.draw_text(x, y, text);
}

// A checkbox's four kinds as its handlers hold them.
struct CheckboxKinds {
    rt::KindRef on_box, off_box, on_label, off_label;
};

void register_checkbox(rt::World& w, GameState& s, std::string& notice, const rt::FontRef& label_font,
                       const Checkbox& c) {
    const CheckboxKinds k{w.kind_ref(c.on_box), w.kind_ref(c.off_box), w.kind_ref(c.on_label),
                          w.kind_ref(c.off_label)};
    w.define({.name = c.on_label,
              .depth = control_depth,
              .draw = [label_font](rt::Frame& f, rt::Instance& self) { draw_label(f, label_font, self.x, self.y, "ON"); }});
    w.define({.name = c.off_label,
              .depth = control_depth,
              .draw = [label_font](rt::Frame& f, rt::Instance& self) {
                  draw_label(f, label_font, self.x, self.y, "OFF");
              }});

    w.define({.name = c.on_box,
              .mask = box_mask,
              .depth = control_depth,
              .sprite = "spr_check_on",
              .image_speed = 0,
              .on_timer =
                  [&s, &c, &notice, k](rt::Frame& f, rt::Instance& self, int n) {
                      if (n != apply_timer) return;
                      store_flag(f, notice, c.file, c.key, false);
                      f.change_kind(self, k.off_box, rt::World::Change::quiet);
                      s.*(c.member) = 0;
                      f.each(k.on_label, [&](rt::Instance& l) { f.change_kind(l, k.off_label, rt::World::Change::quiet); });
                  },
              .on_tap = start_apply_countdown});

    w.define({.name = c.off_box,
              .mask = box_mask,
              .depth = control_depth,
              .sprite = "spr_check_off",
              .image_speed = 0,
              .on_timer =
                  [&s, &c, &notice](rt::Frame& f, rt::Instance&, int n) {
                      if (n != apply_timer) return;
                      s.*(c.member) = 1;
                      store_flag(f, notice, c.file, c.key, true);
                  },
              // The off forms follow a setting of 1: after this box's own timer (timers fire before
              // the every-frame step) and when the screen opens with the setting already on.
              .on_step =
                  [&s, &c, k](rt::Frame& f, rt::Instance& self) {
                      if (s.*(c.member) != 1) return;
                      f.each(k.off_label, [&](rt::Instance& l) { f.change_kind(l, k.on_label, rt::World::Change::quiet); });
                      f.change_kind(self, k.on_box, rt::World::Change::quiet);
                  },
              .on_tap = start_apply_countdown});
}

void show_selected(rt::Instance& self, bool selected) { self.sprite = selected ? "sprite22" : "sprite21"; }

void register_radio(rt::World& w, GameState& s, std::string& notice, const Distance& d) {
    w.define({.name = d.button,
              .mask = radio_mask,
              .depth = control_depth,
              .sprite = "sprite21",
              .image_speed = 0,
              .on_timer =
                  [&s, &d, &notice](rt::Frame& f, rt::Instance& self, int n) {
                      if (n != apply_timer) return;
                      if (s.*(d.member) == 1) {
                          // Tapping the chosen distance takes it back: no added distance.
                          store_distances(f, notice, nullptr);
                          show_selected(self, false);
                          for (const Distance& o : distances) s.*(o.member) = 0;
                      } else {
                          store_distances(f, notice, &d);
                          show_selected(self, true);
                          for (const Distance& o : distances) s.*(o.member) = (&o == &d) ? 1 : 0;
                      }
                  },
              // The other buttons follow a change in their own next step.
              .on_step = [&s, &d](rt::Frame&, rt::Instance& self) { show_selected(self, s.*(d.member) == 1); },
              .on_tap = start_apply_countdown});
}

// A play option: one instance that draws its name, its box and ON / OFF from the option itself, and
// on its timer turns it over and stores the play options file.
struct PlayToggle {
    const char* name;
    const char* caption;
    double caption_y;  // level with the name of the checkbox beside it
    bool PlayOptions::*option;
};
constexpr PlayToggle play_toggles[] = {
    {"pilihan_strict", "Strict Mode", menu_layout::strict_caption_y, &PlayOptions::strict},
    {"pilihan_halus", "Smooth Motion", menu_layout::smooth_caption_y, &PlayOptions::smooth},
};

void store_play_options(rt::Frame& f, std::string& notice, const PlayOptions& p) {
    rt::IniFile ini = f.storage().open(play_file);
    ini.write_string(section, strict_key, p.strict ? "true" : "false");
    ini.write_string(section, smooth_key, p.smooth ? "true" : "false");
    tell_store(f, notice, f.storage().store(play_file, ini));
}

// The fonts and boxes a play option draws with.
struct ToggleArt {
    rt::FontRef caption, label;
    rt::SpriteRef on, off;
};

void register_play_toggle(rt::World& w, PlayOptions& p, std::string& notice, const ToggleArt& art,
                          const PlayToggle& t) {
    w.define({.name = t.name,
              .mask = box_mask,
              .depth = control_depth,
              .on_timer =
                  [&p, &t, &notice](rt::Frame& f, rt::Instance&, int n) {
                      if (n != apply_timer) return;
                      p.*(t.option) = !(p.*(t.option));
                      store_play_options(f, notice, p);
                  },
              .on_tap = start_apply_countdown,
              .draw =
                  [&p, &t, art](rt::Frame& f, rt::Instance& self) {
                      rt::Renderer& d = f.gfx();
                      const bool on = p.*(t.option);
                      d.set_font(art.caption);
                      d.set_colour(rt::colour_black);
                      d.set_halign(rt::HAlign::left);
                      d.draw_text(self.x - (menu_layout::suara_box_x - 64), t.caption_y, t.caption);
                      d.draw_sprite(on ? art.on : art.off, 0, self.x, self.y);
                      draw_label(f, art.label, self.x + 30, self.y - 16, on ? "ON" : "OFF");
                  }});
}

// Timed play's note speed, one step down or up (2 to 8), applied as the other controls are and
// stored in the play options file. The - button also shows the value between the two.
struct SpeedStep {
    const char* name;
    int step;
    const char* caption;
};
constexpr SpeedStep speed_steps[] = {{"note_speed_down", -1, "-"}, {"note_speed_up", +1, "+"}};

void store_note_speed(rt::Frame& f, std::string& notice, int speed) {
    rt::IniFile ini = f.storage().open(play_file);
    ini.write_string(section, note_speed_key, std::to_string(speed));
    tell_store(f, notice, f.storage().store(play_file, ini));
}

void register_speed_step(rt::World& w, Game& g, std::string& notice, const SpeedStep& s) {
    using namespace menu_layout;
    // A little wider than the button, as the checkboxes' are, but clear of the rows above and below.
    constexpr rt::Box mask{-note_speed_button_w / 2 - 6, -26, note_speed_button_w / 2 + 6, 26};
    w.define({.name = s.name,
              .mask = mask,
              .depth = control_depth,
              .on_timer =
                  [&g, &s, &notice](rt::Frame& f, rt::Instance&, int n) {
                      if (n != apply_timer) return;
                      PlayOptions& p = g.play;
                      const int speed = std::clamp(p.note_speed + s.step, PlayOptions::min_note_speed, PlayOptions::max_note_speed);
                      if (speed == p.note_speed) return;
                      p.note_speed = speed;
                      store_note_speed(f, notice, speed);
                  },
              .on_tap = start_apply_countdown,
              .draw =
                  [&g, &s](rt::Frame& f, rt::Instance& self) {
                      rt::Renderer& d = f.gfx();
                      menu_look::draw_button(d, g.names.fonts, self.x, self.y, note_speed_button_w, note_speed_button_h,
                                             s.caption);
                      if (s.step > 0) return;
                      d.set_font(g.names.fonts.font5);
                      d.set_colour(label_colour);
                      d.set_halign(rt::HAlign::center);
                      d.draw_text(note_speed_value_x, note_speed_y - 17, std::to_string(g.play.note_speed));
                      d.set_halign(rt::HAlign::left);
                  }});
}

}  // namespace

void register_settings_screen(rt::World& w, Game& g) {
    GameState& s = g.state;

    w.define({.name = "settings_backdrop",
              .depth = backdrop_depth,
              .draw =
                  [&g](rt::Frame& f, rt::Instance& self) {
                      self.x = f.view().x;
                      self.y = f.view().y;
                      f.gfx().draw_background(g.names.backgrounds.bg_setting, self.x, self.y);
                  }});

    std::string& notice = g.notices.settings;
    // The note speed's - and + are made with the screen's texts, and only in TIMED: a CLASSIC
    // settings screen holds the same instances it always did.
    const rt::KindRef speed_down = w.kind_ref("note_speed_down"), speed_up = w.kind_ref("note_speed_up");
    w.define({.name = "text_setting",
              .depth = control_depth,
              .on_create =
                  [&g, speed_down, speed_up](rt::Frame& f, rt::Instance&) {
                      if (!timed_style(g)) return;
                      f.create(speed_down, menu_layout::note_speed_down_x, menu_layout::note_speed_y);
                      f.create(speed_up, menu_layout::note_speed_up_x, menu_layout::note_speed_y);
                  },
              .draw =
                  [&g, &notice](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      d.set_font(g.names.fonts.font2);
                      d.set_colour(rt::colour_black);
                      d.set_halign(rt::HAlign::left);
                      for (const Text& t : screen_texts) d.draw_text(t.x, t.y, t.text);
                      if (timed_style(g)) d.draw_text(note_speed_caption.x, note_speed_caption.y, note_speed_caption.text);
                      if (!notice.empty()) {
                          d.set_font(g.names.fonts.font4);
                          d.set_colour(label_colour);
                          d.set_halign(rt::HAlign::center);
                          d.draw_text(320, notice_y, notice);
                          d.set_halign(rt::HAlign::left);
                      }
                  }});

    for (const Checkbox& c : checkboxes) register_checkbox(w, s, notice, g.names.fonts.font5, c);
    for (const Distance& d : distances) register_radio(w, s, notice, d);
    const ToggleArt art{g.names.fonts.font2, g.names.fonts.font5, w.sprite_ref("spr_check_on"),
                        w.sprite_ref("spr_check_off")};
    for (const PlayToggle& t : play_toggles) register_play_toggle(w, g.play, notice, art, t);
    for (const SpeedStep& s : speed_steps) register_speed_step(w, g, notice, s);
}

}  // namespace game::settings
