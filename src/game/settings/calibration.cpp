// The calibration screen (room `calibration`): a click track at a steady tempo; the player taps
// along; the median of tap-minus-click times is the device's audio delay, which SAVE stores. And
// the settings screen's button that leads there.
#include "game/settings/calibration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/core/instance_values.hpp"
#include "game/core/song_ops.hpp"
#include "game/menus/menu_layout.hpp"
#include "game/menus/screen_button.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/storage.hpp"

namespace game::settings {

namespace {

constexpr const char* room_name = "calibration";

// 16 clicks at 100 beats a minute (18 frames at 30 a second): about ten seconds of tapping,
// after a second and a half to get ready.
constexpr int lead_in_frames = 45;
constexpr int click_interval_frames = 18;
constexpr int click_count = 16;
// A tap counts for the click nearest to it, when it lands this close; the result comes once the
// last click's window has closed.
constexpr double tap_window_seconds = 0.25;
constexpr int finish_after_frames = 9;
constexpr size_t min_usable_taps = 6;
constexpr int flash_frames = 4;  // the lamps light up this long on a click

constexpr int lane_keys[] = {rt::key::A, rt::key::S, rt::key::D, rt::key::F, rt::key::G, rt::key::space};

// Colours are blue-green-red.
constexpr auto bgr = rt::colour_rgb;
constexpr int lane_colours[] = {bgr(0x34, 0xd3, 0x5e), bgr(0xff, 0x4d, 0x5a), bgr(0xff, 0xd2, 0x3f),
                                bgr(0x3f, 0x8c, 0xff), bgr(0xff, 0x92, 0x2e)};
constexpr int night = bgr(0x17, 0x0b, 0x2e);
constexpr int pink = bgr(0xff, 0x3f, 0xb4);
constexpr int cyan = bgr(0x5e, 0xe8, 0xff);
constexpr int pale = bgr(0xee, 0xe8, 0xff);
constexpr int green = bgr(0x22, 0xc5, 0x5e);
constexpr int blue = bgr(0x2f, 0x8d, 0xff);

struct Button {
    const char* kind;
    const char* label;
    double cx, cy, half_w, half_h;
    int colour;
};
constexpr Button save_button{"calibration_save", "SAVE", 190, 790, 120, 40, green};
constexpr Button again_button{"calibration_again", "AGAIN", 450, 790, 120, 40, blue};
// The back button's place (the sprite of the other screens' back buttons), where a touch is no tap.
constexpr Button back_button{"calibration_back", "", 64, 892, 48, 48, 0};
constexpr long not_started = -1;

// One run of the click track, shared by the screen's kinds (one calibration room at a time).
struct Run {
    long start_frame = -1;           // the world frame of the run's first step
    double start_time_s = -1;        // and its input's time, where the frames keep one
    std::vector<double> click_s;     // when each click played, seconds from the start
    std::vector<double> tap_s;       // when each tap happened
    bool finished = false;
    std::vector<double> offsets_ms;  // tap minus click, of the taps near a click
    double delay_ms = 0;             // their median
    double stored_ms = 0;            // what the file held when the screen opened
    bool told_nothing_saved = false;

    bool usable() const { return finished && offsets_ms.size() >= min_usable_taps; }
    void restart(long frame) {
        start_frame = frame;
        start_time_s = -1;
        click_s.clear();
        tap_s.clear();
        offsets_ms.clear();
        finished = false;
        delay_ms = 0;
        told_nothing_saved = false;
    }
    void finish() {
        finished = true;
        offsets_ms.clear();
        for (double t : tap_s) {
            double best = tap_window_seconds + 1;
            for (double c : click_s)
                if (std::fabs(t - c) < std::fabs(best)) best = t - c;
            if (std::fabs(best) <= tap_window_seconds) offsets_ms.push_back(best * 1000);
        }
        std::vector<double> sorted = offsets_ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        delay_ms = n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

double frame_seconds(rt::Frame& f) { return 1.0 / (f.target_fps() > 0 ? f.target_fps() : 30.0); }

// Now, in seconds of the run: on the platform's clock where the frames keep one (a window, the
// page: the moment this frame's input was taken, which is when a click of this frame is played),
// else whole frames.
double run_time(rt::Frame& f, const Run& run) {
    if (f.input_time_seconds() >= 0 && run.start_time_s >= 0) return f.input_time_seconds() - run.start_time_s;
    return static_cast<double>(f.frame_number() - run.start_frame) * frame_seconds(f);
}

// The time of an input event in the run: its frame's, less how long before the frame it happened.
double tap_time(rt::Frame& f, const Run& run, double age_seconds) { return run_time(f, run) - age_seconds; }

double clamp_delay(double ms) { return std::clamp(ms, min_audio_delay_ms, max_audio_delay_ms); }

std::string signed_ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.0f ms", std::round(ms) == 0 ? 0.0 : std::round(ms));
    return text;
}

bool inside(const Button& b, double x, double y) {
    return x >= b.cx - b.half_w && x <= b.cx + b.half_w && y >= b.cy - b.half_h && y <= b.cy + b.half_h;
}

void centred_text(rt::Renderer& d, const rt::FontRef& font, int colour, double x, double y, const std::string& text) {
    d.set_font(font);
    d.set_colour(colour);
    d.set_halign(rt::HAlign::center);
    d.draw_text(x, y, text);
}

// A neon-edged plate: a glow, a bright rim and a dark face.
void plate(rt::Renderer& d, double x1, double y1, double x2, double y2, int rim, double face_alpha) {
    d.set_colour(rim);
    d.set_alpha(0.25);
    d.draw_rectangle(x1 - 6, y1 - 6, x2 + 6, y2 + 6, false);
    d.set_alpha(1);
    d.draw_rectangle(x1, y1, x2, y2, false);
    d.set_colour(night);
    d.set_alpha(face_alpha);
    d.draw_rectangle(x1 + 4, y1 + 4, x2 - 4, y2 - 4, false);
    d.set_alpha(1);
}

void draw_button(rt::Renderer& d, const Names::Fonts& fonts, const Button& b) {
    plate(d, b.cx - b.half_w, b.cy - b.half_h, b.cx + b.half_w, b.cy + b.half_h, b.colour, 0.8);
    d.set_colour(b.colour);
    d.set_alpha(0.35);
    d.draw_rectangle(b.cx - b.half_w + 4, b.cy - b.half_h + 4, b.cx + b.half_w - 4, b.cy, false);
    d.set_alpha(1);
    centred_text(d, fonts.font_menu, rt::colour_white, b.cx, b.cy - 22, b.label);
}

void store_delay(rt::Frame& f, double ms) {
    rt::IniFile ini = f.storage().open(calibration_file);
    ini.write_real(latency_section, audio_delay_key, ms);
    f.storage().store(calibration_file, ini);
}

void save(rt::Frame& f, const Names& n, Run& run) {
    if (!run.usable()) {
        run.told_nothing_saved = run.finished;
        return;
    }
    store_delay(f, clamp_delay(std::round(run.delay_ms)));
    f.goto_room(n.rooms.room_setting);
}

// Each frame of the run: the taps of the touches, the clicks on their beat, and the end.
void step_screen(rt::Frame& f, const Names& names, Run& run) {
    if (run.start_frame == not_started) {
        run.start_frame = f.frame_number();
        run.start_time_s = f.input_time_seconds();
    }
    if (run.finished) return;
    // A touch anywhere but on the back button is a tap.
    for (int finger = 0; finger < 10; ++finger) {
        const rt::World::Touch& t = f.touch(finger);
        if (t.pressed && !inside(back_button, t.x, t.y)) run.tap_s.push_back(tap_time(f, run, t.pressed_age_seconds));
    }
    const long n = f.frame_number() - run.start_frame;
    const long since_first = n - lead_in_frames;
    if (since_first >= 0 && since_first % click_interval_frames == 0 &&
        since_first / click_interval_frames < click_count) {
        play_sound(f, names.sounds.calibration_click);
        run.click_s.push_back(run_time(f, run));
    }
    if (n == lead_in_frames + (click_count - 1) * click_interval_frames + finish_after_frames) run.finish();
}

// Back and Escape leave, Enter saves, a lane key is a tap while the clicks sound.
void press_on_screen(rt::Frame& f, const Names& names, Run& run, int key) {
    if (key == rt::key::backspace || key == rt::key::escape) {
        f.goto_room(names.rooms.room_setting);
    } else if (key == rt::key::enter) {
        save(f, names, run);
    } else if (!run.finished && run.start_frame != not_started &&
               std::find(std::begin(lane_keys), std::end(lane_keys), key) != std::end(lane_keys)) {
        run.tap_s.push_back(tap_time(f, run, f.key_press_age_seconds(key)));
    }
}

// Five tabs that light up with each click, and one mark per click under them: passed ones
// filled, those a tap landed near in green.
void draw_clicks(rt::Renderer& d, const Run& run, long n) {
    bool lit = false;
    for (size_t k = 0; k < run.click_s.size(); ++k) {
        const long at = lead_in_frames + static_cast<long>(k) * click_interval_frames;
        lit = lit || (n >= at && n < at + flash_frames);
    }
    for (int lane = 0; lane < 5; ++lane) {
        const double x = 72 + lane * 104;
        d.set_colour(lane_colours[lane]);
        d.set_alpha(lit ? 0.35 : 0.12);
        d.draw_rectangle(x - 8, 262, x + 88, 358, false);
        d.set_alpha(lit ? 1.0 : 0.45);
        d.draw_rectangle(x, 270, x + 80, 350, false);
        d.set_colour(rt::colour_white);
        d.set_alpha(lit ? 0.7 : 0.15);
        d.draw_rectangle(x + 8, 276, x + 72, 292, false);
    }
    d.set_alpha(1);

    // Spread under the five tabs, from the first tab's left edge to the last one's right edge.
    constexpr double marks_left = 64, marks_right = 576, mark_size = 24;
    for (int k = 0; k < click_count; ++k) {
        const double x = marks_left + k * (marks_right - marks_left - mark_size) / (click_count - 1);
        const bool passed = static_cast<size_t>(k) < run.click_s.size();
        bool tapped = false;
        if (passed)
            for (double t : run.tap_s) tapped = tapped || std::fabs(t - run.click_s[static_cast<size_t>(k)]) <= tap_window_seconds;
        d.set_colour(pale);
        d.draw_rectangle(x, 392, x + mark_size, 416, true);
        if (passed) {
            d.set_colour(tapped ? green : bgr(0x6d, 0x64, 0x8c));
            d.draw_rectangle(x + 4, 396, x + 20, 412, false);
        }
    }
}

void draw_screen(rt::Frame& f, const Names& names, const Run& run) {
    rt::Renderer& d = f.gfx();
    const Names::Fonts& fonts = names.fonts;
    d.draw_background(names.backgrounds.background8, 0, 0);
    // The menu's sky with its highway, its title veiled by the night.
    d.set_colour(night);
    d.draw_rectangle(0, 0, 640, 300, false);
    for (int band = 0; band < 6; ++band) {
        d.set_alpha(0.9 - 0.05 * band);
        d.draw_rectangle(0, 300 + band * 10, 640, 310 + band * 10, false);
    }
    d.set_alpha(0.6);
    d.draw_rectangle(0, 360, 640, 960, false);
    d.set_alpha(1);
    centred_text(d, fonts.font2, pale, 150, 878, "BACK");

    centred_text(d, fonts.font_title, bgr(0x6b, 0x12, 0x4f), 323, 43, "AUDIO DELAY");
    centred_text(d, fonts.font_title, pink, 320, 40, "AUDIO DELAY");
    centred_text(d, fonts.font_menu, cyan, 320, 140, "TAP ON EVERY CLICK");
    centred_text(d, fonts.font4, pale, 320, 200, "A S D F G, Space, or touch anywhere");

    draw_clicks(d, run, f.frame_number() - run.start_frame);

    plate(d, 60, 450, 580, 700, cyan, 0.85);
    if (!run.finished) {
        const int clicks = static_cast<int>(run.click_s.size());
        centred_text(d, fonts.font_menu, pale, 320, 480,
                     clicks == 0 ? "GET READY" : "CLICK " + std::to_string(clicks) + " OF " + std::to_string(click_count));
        centred_text(d, fonts.font2, cyan, 320, 560, "TAPS  " + std::to_string(run.tap_s.size()));
        centred_text(d, fonts.font4, pale, 320, 630, "Now saved: " + signed_ms(run.stored_ms));
    } else if (run.usable()) {
        centred_text(d, fonts.font2, cyan, 320, 470, "YOUR AUDIO DELAY");
        centred_text(d, fonts.font_title, rt::colour_white, 320, 520, signed_ms(clamp_delay(run.delay_ms)));
        centred_text(d, fonts.font4, pale, 320, 610,
                     "median of " + std::to_string(run.offsets_ms.size()) + " taps near a click");
        centred_text(d, fonts.font4, pale, 320, 650, "Now saved: " + signed_ms(run.stored_ms));
    } else {
        centred_text(d, fonts.font2, bgr(0xff, 0x8a, 0x1f), 320, 480, "NOT ENOUGH TAPS");
        centred_text(d, fonts.font4, pale, 320, 540,
                     "Only " + std::to_string(run.offsets_ms.size()) +
                         (run.offsets_ms.size() == 1 ? " tap came" : " taps came") + " near a click.");
        centred_text(d, fonts.font4, pale, 320, 580, "Tap along at least 6 times.");
        centred_text(d, fonts.font2, run.told_nothing_saved ? pink : pale, 320, 636, "Nothing was saved.");
    }
}

}  // namespace

double read_audio_delay_ms(const rt::Storage& storage) {
    const double ms = storage.open(calibration_file).read_real(latency_section, audio_delay_key, 0);
    return std::isfinite(ms) ? clamp_delay(ms) : 0;
}

void register_calibration(rt::World& w, Game& g) {
    auto run = std::make_shared<Run>();
    const Names& n = g.names;

    w.define({.name = "calibration_screen",
              .depth = 100,
              .on_create =
                  [run](rt::Frame& f, rt::Instance&) {
                      run->restart(not_started);
                      run->stored_ms = read_audio_delay_ms(f.storage());
                  },
              .on_step = [run, &n](rt::Frame& f, rt::Instance&) { step_screen(f, n, *run); },
              .on_key_press = [run, &n](rt::Frame& f, rt::Instance&, int key) { press_on_screen(f, n, *run, key); },
              .draw = [run, &n](rt::Frame& f, rt::Instance&) { draw_screen(f, n, *run); }});

    // SAVE and AGAIN show once the run is over; SAVE only with enough taps.
    w.define({.name = save_button.kind,
              .mask = rt::Box{-save_button.half_w, -save_button.half_h, save_button.half_w, save_button.half_h},
              .on_tap = [run, &n](rt::Frame& f, rt::Instance&) { if (run->finished) save(f, n, *run); },
              .draw = [run, &n](rt::Frame& f, rt::Instance&) { if (run->usable()) draw_button(f.gfx(), n.fonts, save_button); }});
    w.define({.name = again_button.kind,
              .mask = rt::Box{-again_button.half_w, -again_button.half_h, again_button.half_w, again_button.half_h},
              // Alone (too few taps to save), it stands in the middle rather than beside an empty place.
              .on_step = [run](rt::Frame&, rt::Instance& self) { self.x = run->usable() ? again_button.cx : 320; },
              .on_tap = [run](rt::Frame&, rt::Instance&) { if (run->finished) run->restart(not_started); },
              .draw =
                  [run, &n](rt::Frame& f, rt::Instance& self) {
                      if (!run->finished) return;
                      Button b = again_button;
                      b.cx = self.x;
                      draw_button(f.gfx(), n.fonts, b);
                  }});
    w.define({.name = back_button.kind,
              .depth = -1000,
              .sprite = "spr_back",
              .image_speed = 0,
              .on_tap = [&n](rt::Frame& f, rt::Instance&) { f.goto_room(n.rooms.room_setting); }});

    w.define_room({.name = room_name,
                   .width = 640,
                   .height = 960,
                   .view = {0, 0, 640, 960},
                   .instances = {{"calibration_screen", 0, 0},
                                 {save_button.kind, save_button.cx, save_button.cy},
                                 {again_button.kind, again_button.cx, again_button.cy},
                                 {back_button.kind, back_button.cx, back_button.cy}},
                   .start_code = [](rt::Frame& f) { f.gfx().end_3d(); }});

    // The settings screen's way in, with the delay in force under its name; it looks as the
    // CONTROLS button beside it does.
    constexpr double open_w = menu_layout::screen_button_w, open_h = menu_layout::screen_button_h;
    w.define({.name = "calibration_button",
              .mask = rt::Box{-open_w / 2, -open_h / 2, open_w / 2, open_h / 2},
              .on_create =
                  [](rt::Frame& f, rt::Instance& self) {
                      DelayButtonValues(self).delay_ms = read_audio_delay_ms(f.storage());
                  },
              .on_tap = [&n](rt::Frame& f, rt::Instance&) { f.goto_room(n.rooms.calibration); },
              .draw = [&n](rt::Frame& f, rt::Instance& self) {
                  menu_look::draw_button(f.gfx(), n.fonts, self.x, self.y, open_w, open_h, "AUDIO DELAY",
                                         signed_ms(DelayButtonValues(self).delay_ms));
              }});
}

}  // namespace game::settings
