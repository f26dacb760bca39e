// Controllers' buttons as the game's keys and taps. In a song the lane buttons hold the lane keys
// as the keyboard does and pause/back press the back key; elsewhere the d-pad (a joystick's hat, a
// stick) moves a highlight over the screen's buttons and A (a guitar's green fret) taps the one
// highlighted. A controller pulled out while a song plays pauses it as the back key does.
#include "game/replays/replays.hpp"
#include "game/controls/controls.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "game/core/song_table.hpp"
#include "game/highway/lanes.hpp"
#include "game/practice/practice.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/keys.hpp"
#include "runtime/trace.hpp"

namespace game::controls {

namespace pad = rt::pad;
using rt::InputEvent;
using T = rt::InputEvent::Type;

int PadMap::action_of(int b) const {
    for (int i = 0; i < action_count; ++i)
        if (button[static_cast<size_t>(i)] == b) return i;
    return -1;
}

Controls default_controls() {
    Controls c;
    c.gamepad.button = {pad::a, pad::b, pad::y, pad::x, pad::left_shoulder, pad::start, pad::back};
    c.joystick.button = {0, 1, 2, 3, 4, 9, 8};
    return c;
}

ReadControls read_controls(const rt::Storage& storage) {
    ReadControls out{default_controls(), {}};
    if (!storage.exists(controls_file)) return out;
    const rt::IniFile ini = storage.open(controls_file);
    Controls c;
    for (pad::Kind kind : {pad::Kind::gamepad, pad::Kind::joystick}) {
        const char* section = pad::kind_name(kind);
        PadMap& m = c.of(kind);
        for (int i = 0; i < action_count; ++i) {
            const std::optional<std::string> name = ini.get(section, action_keys[static_cast<size_t>(i)]);
            const std::optional<int> b = name ? pad::button_from_name(kind, *name) : std::nullopt;
            if (!b) {
                out.warning = std::string(controls_file) + ": [" + section + "] " + action_keys[static_cast<size_t>(i)] +
                              (name ? " names no " + std::string(section) + " button ('" + *name + "')" : " is missing");
                return out;
            }
            // One button, one action: two lanes on one button could never be told apart.
            if (const int other = m.action_of(*b); other >= 0 && other < i) {
                out.warning = std::string(controls_file) + ": [" + section + "] " + action_keys[static_cast<size_t>(i)] +
                              " and " + action_keys[static_cast<size_t>(other)] + " share the button " + *name;
                return out;
            }
            m.button[static_cast<size_t>(i)] = *b;
        }
    }
    out.controls = c;
    return out;
}

rt::IniFile controls_ini(const Controls& c) {
    rt::IniFile ini;
    for (pad::Kind kind : {pad::Kind::gamepad, pad::Kind::joystick})
        for (int i = 0; i < action_count; ++i)
            ini.write_string(pad::kind_name(kind), action_keys[static_cast<size_t>(i)],
                             pad::button_name(kind, c.of(kind).button[static_cast<size_t>(i)]));
    return ini;
}

Session::Session() {
    for (auto& pad_keys : held_key)
        for (int& k : pad_keys) k = -1;
}

void load(rt::World& w, Session& s) {
    ReadControls r = read_controls(w.storage());
    s.controls = r.controls;
    if (!r.warning.empty()) {
        const std::string text = r.warning + "; playing with the default controls";
        std::fprintf(stderr, "tavlorin: %s\n", text.c_str());
        w.trace().event("warning", [&](rt::JsonWriter& j) { j.field("text", text); });
    }
}

namespace {

constexpr double highlight_depth = -9000;  // over the game and its pause menu, under the ads
constexpr int highlight_colour = 0x47c5e8;  // the game's gold (blue, green, red)
constexpr int stick_press = 16000, stick_release = 8000;

// A song is playing, not paused: its pause watcher stands ready.
bool song_playing(rt::World& w, const Session& s) { return w.count(s.pause_watcher) > 0; }
bool paused(rt::World& w, const Session& s) { return w.count(s.pause_menu) > 0; }
// The song list has its own selection, moved by keys: there the d-pad and the stick are its keys.
// The practice chooser takes the arrow keys and Enter as the song list does.
bool on_song_list(rt::World& w, const Session& s) { return w.count(s.song_list) > 0 || w.count(s.practice_chooser) > 0; }

// Rooms whose buttons the arrow keys walk with the highlight, as the d-pad does: every screen but
// the song list (its own keys), a song that is not paused and the recording rooms (their keys are
// the game's).
bool keys_move_highlight(rt::World& w, const Session& s) {
    if (paused(w, s)) return true;
    const std::string& room = w.room().name;
    if (room == "list_lagu" || room == practice::chooser_room || room == "running_variabel" || room.rfind("record_", 0) == 0)
        return false;
    if (room == imported_song.song_room) return false;
    for (const SongEntry& song : song_table)
        if (song.playable() && room == song.song_room) return false;
    return true;
}

bool is_arrow(int key) {
    return key == rt::key::up || key == rt::key::down || key == rt::key::left || key == rt::key::right;
}

// A button of the screen, in display pixels.
struct Target {
    double left, top, right, bottom;
    double cx() const { return (left + right) / 2; }
    double cy() const { return (top + bottom) / 2; }
};

double display_x(rt::World& w, double room_x) { return (room_x - w.view().x) * 640 / w.view().width; }
double display_y(rt::World& w, double room_y) { return (room_y - w.view().y) * 960 / w.view().height; }

// What a tap can press: instances that answer taps (where they are on the display), and the touch
// regions of keys that are not lanes (a pause menu's).
std::vector<Target> targets(rt::World& w) {
    std::vector<Target> out;
    w.each_active([&](rt::Instance& inst) {
        if (!inst.has_mask || !w.kind_def(inst.kind).on_tap) return;
        const rt::Box b = inst.bbox();
        Target t{display_x(w, b.left), display_y(w, b.top), display_x(w, b.right), display_y(w, b.bottom)};
        // Off the display, or all over it (the ads' catcher of stray taps): nothing to point at.
        if (t.right < 0 || t.left > 640 || t.bottom < 0 || t.top > 960) return;
        if (t.left <= 0 && t.top <= 0 && t.right >= 640 && t.bottom >= 960) return;
        out.push_back(t);
    });
    for (const rt::TouchRegion& r : w.touch_regions()) {
        bool lane = false;
        for (const Lane& l : lane_table) lane = lane || l.key == r.key;
        if (!lane) out.push_back({r.left, r.top, r.left + r.width, r.top + r.height});
    }
    return out;
}

// The target under the highlight: the one nearest its point.
const Target* current(rt::World& w, const Session& s, const std::vector<Target>& ts) {
    if (!s.highlight || s.highlight_room != w.room().name) return nullptr;
    const Target* best = nullptr;
    double best_d = std::numeric_limits<double>::max();
    for (const Target& t : ts) {
        const double d = std::hypot(t.cx() - s.hx, t.cy() - s.hy);
        if (d < best_d) best_d = d, best = &t;
    }
    return best;
}

void show_highlight(rt::World& w, Session& s, const Target& t) {
    s.highlight = true;
    s.highlight_room = w.room().name;
    s.hx = t.cx();
    s.hy = t.cy();
    if (w.count(s.highlight_kind) == 0) w.create(s.highlight_kind, 0, 0);
}

// Moves the highlight one step in a direction: to the nearest button that lies that way, counting
// a step across the direction double. The first step lands on the top-most, left-most button.
void move_highlight(rt::World& w, Session& s, int dx, int dy) {
    const std::vector<Target> ts = targets(w);
    if (ts.empty()) return;
    const Target* from = current(w, s, ts);
    const Target* best = nullptr;
    if (!from) {
        for (const Target& t : ts)
            if (!best || t.cy() < best->cy() - 1 || (std::abs(t.cy() - best->cy()) <= 1 && t.cx() < best->cx())) best = &t;
    } else {
        double best_score = std::numeric_limits<double>::max();
        for (const Target& t : ts) {
            const double along = (t.cx() - from->cx()) * dx + (t.cy() - from->cy()) * dy;
            const double across = std::abs((t.cx() - from->cx()) * dy) + std::abs((t.cy() - from->cy()) * dx);
            if (along <= 1) continue;
            const double score = along + 2 * across;
            if (score < best_score) best_score = score, best = &t;
        }
        if (!best) best = from;
    }
    show_highlight(w, s, *best);
}

// A tap on the highlighted button: finger 0 down now, up in the next frame.
void press_highlight(rt::World& w, Session& s, std::vector<InputEvent>& out) {
    const std::vector<Target> ts = targets(w);
    const Target* t = current(w, s, ts);
    if (!t) {
        move_highlight(w, s, 0, 0);  // the first press shows where the highlight is
        return;
    }
    out.push_back({.type = T::touch_down, .finger = 0, .x = t->cx(), .y = t->cy()});
    out.push_back({.type = T::touch_up, .finger = 0, .x = t->cx(), .y = t->cy()});
}

void release_all(Session& s, int p, std::vector<InputEvent>& out) {
    for (int& key : s.held_key[p]) {
        if (key >= 0) out.push_back({.type = T::pad_key_up, .key = key, .pad = p});
        key = -1;
    }
    for (int& dir : s.stick[p]) dir = 0;
}

void direction_of(pad::Kind k, int b, int& dx, int& dy) {
    dx = dy = 0;
    const bool gp = k == pad::Kind::gamepad;
    if (b == (gp ? pad::dpad_up : pad::hat_up)) dy = -1;
    if (b == (gp ? pad::dpad_down : pad::hat_down)) dy = 1;
    if (b == (gp ? pad::dpad_left : pad::hat_left)) dx = -1;
    if (b == (gp ? pad::dpad_right : pad::hat_right)) dx = 1;
}

void on_button(rt::World& w, Session& s, int p, int b, bool down, std::vector<InputEvent>& out) {
    if (!s.plugged[p] || b < 0 || b >= pad::button_count) return;
    const pad::Kind k = *s.plugged[p];
    int& held = s.held_key[p][b];
    if (!down) {
        if (held >= 0) out.push_back({.type = T::pad_key_up, .key = held, .pad = p});
        held = -1;
        return;
    }
    if (held >= 0) return;
    if (s.capturing >= 0) {  // the controls screen takes the button
        s.captured = std::make_pair(k, b);
        return;
    }
    const PadMap& m = s.controls.of(k);
    const int action = m.action_of(b);
    int key = -1;
    if (song_playing(w, s)) {
        // The strum bar and the other buttons do nothing here: a lane is held, not strummed.
        if (action >= 0 && action < static_cast<int>(lane_table.size())) key = lane_table[static_cast<size_t>(action)].key;
        if (action == pause_action || action == back_action) key = rt::key::backspace;
    } else if (action == back_action) {
        key = rt::key::backspace;
    } else if (action == pause_action && paused(w, s)) {
        key = rt::key::C;  // the pause menu's resume
    } else if (on_song_list(w, s)) {
        // The d-pad (a guitar's strum bar) moves the list's selection as the arrow keys do, A (the
        // green fret, Start) presses what it selects as Enter does, the shoulders turn its pages.
        int dx = 0, dy = 0;
        direction_of(k, b, dx, dy);
        const int confirm = k == pad::Kind::gamepad ? pad::a : m.button[0];
        if (dy < 0) key = rt::key::up;
        if (dy > 0) key = rt::key::down;
        if (dx < 0) key = rt::key::left;
        if (dx > 0) key = rt::key::right;
        if (b == confirm || action == pause_action) key = rt::key::enter;
        if (k == pad::Kind::gamepad && b == pad::left_shoulder) key = rt::key::page_up;
        if (k == pad::Kind::gamepad && b == pad::right_shoulder) key = rt::key::page_down;
    } else {
        int dx = 0, dy = 0;
        direction_of(k, b, dx, dy);
        const int confirm = k == pad::Kind::gamepad ? pad::a : m.button[0];
        if (dx || dy)
            move_highlight(w, s, dx, dy);
        else if (b == confirm || action == pause_action)
            press_highlight(w, s, out);
    }
    if (key >= 0) {
        held = key;
        out.push_back({.type = T::pad_key_down, .key = key, .pad = p});
    }
}

// A stick (or a strum bar on an axis) pushed past half way moves the highlight once, in menus.
void on_axis(rt::World& w, Session& s, int p, int axis, int value, std::vector<InputEvent>& out) {
    if (!s.plugged[p] || axis < 0 || axis >= pad::joystick_axes) return;
    const pad::Kind k = *s.plugged[p];
    const bool vertical = k == pad::Kind::gamepad ? axis == pad::left_y : axis == 1;
    const bool horizontal = k == pad::Kind::gamepad ? axis == pad::left_x : axis == 0;
    int& dir = s.stick[p][axis];
    const int now = value >= stick_press ? 1 : value <= -stick_press ? -1 : std::abs(value) < stick_release ? 0 : dir;
    if (now == dir) return;
    dir = now;
    if (now == 0 || song_playing(w, s) || s.capturing >= 0 || !(vertical || horizontal)) return;
    if (on_song_list(w, s)) {
        const int key = vertical ? (now < 0 ? rt::key::up : rt::key::down) : (now < 0 ? rt::key::left : rt::key::right);
        out.push_back({.type = T::pad_key_down, .key = key, .pad = p});
        out.push_back({.type = T::pad_key_up, .key = key, .pad = p});
        return;
    }
    move_highlight(w, s, horizontal ? now : 0, vertical ? now : 0);
}

// An arrow key or Enter on a screen whose buttons the highlight walks; true when it was used.
bool on_key(rt::World& w, Session& s, const InputEvent& e, std::vector<InputEvent>& out) {
    if (e.type != T::key_down || s.capturing >= 0 || !(is_arrow(e.key) || e.key == rt::key::enter)) return false;
    if (!keys_move_highlight(w, s)) return false;
    if (e.key == rt::key::up) move_highlight(w, s, 0, -1);
    if (e.key == rt::key::down) move_highlight(w, s, 0, 1);
    if (e.key == rt::key::left) move_highlight(w, s, -1, 0);
    if (e.key == rt::key::right) move_highlight(w, s, 1, 0);
    if (e.key == rt::key::enter) {
        const std::vector<Target> ts = targets(w);
        // Where nothing is highlighted yet, Enter keeps the meaning a screen gives it (the audio
        // delay screen's SAVE); elsewhere it shows the highlight first, as a pad's A does.
        if (!current(w, s, ts) && w.room().name == "calibration") return false;
        press_highlight(w, s, out);
    }
    return true;
}

void filter(rt::World& w, Session& s, std::vector<InputEvent>& events) {
    bool any = false;
    for (const InputEvent& e : events)
        any = any || e.type >= T::pad_added || (e.type == T::key_down && (is_arrow(e.key) || e.key == rt::key::enter));
    if (!any) return;
    std::vector<InputEvent> out;
    for (const InputEvent& e : events) {
        const bool mine = e.type == T::pad_added || e.type == T::pad_removed || e.type == T::pad_down ||
                          e.type == T::pad_up || e.type == T::pad_axis;
        if (!mine) {
            if (!on_key(w, s, e, out)) out.push_back(e);
            continue;
        }
        if (e.pad < 0 || e.pad >= pad::max_pads) continue;
        switch (e.type) {
            case T::pad_added:
                // The map is read afresh for each controller that comes (another copy of the game
                // may have stored a new one), and only then: without controllers, no file is read.
                load(w, s);
                release_all(s, e.pad, out);
                s.plugged[e.pad] = static_cast<pad::Kind>(e.button);
                break;
            case T::pad_removed:
                if (!s.plugged[e.pad]) break;
                release_all(s, e.pad, out);
                s.plugged[e.pad].reset();
                if (song_playing(w, s)) {
                    out.push_back({.type = T::pad_key_down, .key = rt::key::backspace, .pad = e.pad});
                    out.push_back({.type = T::pad_key_up, .key = rt::key::backspace, .pad = e.pad});
                }
                break;
            case T::pad_down:
            case T::pad_up: {
                // The keys a button holds happened when the button moved: a judge on time reads it.
                const size_t first_new = out.size();
                on_button(w, s, e.pad, e.button, e.type == T::pad_down, out);
                for (size_t i = first_new; i < out.size(); ++i) {
                    out[i].age_seconds = e.age_seconds;
                    out[i].frame_fraction = e.frame_fraction;
                }
                break;
            }
            case T::pad_axis: on_axis(w, s, e.pad, e.button, e.value, out); break;
            default: break;
        }
    }
    events = std::move(out);
}

}  // namespace

void register_controls(rt::World& w, Game& g) {
    auto s = std::make_shared<Session>();
    s->pause_watcher = w.kind_ref("tombol_back");
    s->pause_menu = w.kind_ref("tombol_pause");
    s->highlight_kind = w.kind_ref("pad_highlight");
    s->song_list = w.kind_ref("scrool_obj");
    s->practice_chooser = w.kind_ref(practice::chooser_kind);
    // A replay keeps the input as the controls hand it on, and hands its own on in its place.
    w.set_input_filter([&w, &g, s](std::vector<InputEvent>& events) {
        filter(w, *s, events);
        replays::take_input(w, g, events);
    });

    // The highlight: a glowing gold frame around the button a press of A would tap.
    w.define({.name = "pad_highlight",
              .depth = highlight_depth,
              .draw =
                  [s](rt::Frame& f, rt::Instance&) {
                      const std::vector<Target> ts = targets(f);
                      const Target* t = current(f, *s, ts);
                      if (!t) return;
                      rt::Renderer& d = f.gfx();
                      d.set_projection_ortho(0, 0, 640, 960);
                      d.set_depth_test(false);
                      const double prev_alpha = d.alpha();
                      const int prev_colour = d.colour();
                      d.set_colour(highlight_colour);
                      d.set_alpha(0.12);
                      d.draw_rectangle(t->left - 6, t->top - 6, t->right + 6, t->bottom + 6, false);
                      // A neon edge, as the game's buttons have: a bright frame in a soft glow.
                      for (int i = 0; i < 8; ++i) {
                          d.set_alpha(i < 3 ? 1.0 : 0.5 / (i - 1));
                          d.draw_rectangle(t->left - 6 - i, t->top - 6 - i, t->right + 6 + i, t->bottom + 6 + i, true);
                      }
                      d.set_alpha(prev_alpha);
                      d.set_colour(prev_colour);
                      if (d.in_3d()) d.set_depth_test(true);
                  }});
    register_controls_screen(w, g, s);
}

}  // namespace game::controls
