// The practice chooser: a song's sections and the speed, chosen by touch, keys or a controller
// (whose d-pad and A arrive here as the arrow keys and Enter, as on the song list).
#include <algorithm>
#include <cstdio>

#include "game/core/game.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/menus/screen_button.hpp"
#include "game/practice/practice.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/keys.hpp"
#include "runtime/trace.hpp"

namespace game::practice {

namespace {

// The screen, in display pixels (the room is the display).
struct Area {
    double left, top, right, bottom;
    // The edges count as inside on all four sides. Drawing and tap testing both read these same
    // boxes, so moving a button here moves its touch area with it.
    bool holds(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
// The two speed buttons mirror each other about x = 320, the middle of the 640 wide room, with the
// speed figure drawn between them.
constexpr Area slower = {110, 196, 210, 256}, faster = {430, 196, 530, 256};
constexpr Area back_button = {40, 830, 290, 910}, start_button = {350, 830, 600, 910};
constexpr double lines_top = 300, line_height = 44, lines_left = 60, lines_right = 580;
// Eleven lines of 44 pixels reach from 300 down to 784, which leaves room for the lower wedge
// above the buttons at 830. More lines would run into them.
constexpr size_t visible_lines = 11;
const int selected_colour = rt::make_colour(255, 200, 0);
const int line_colour = rt::make_colour(200, 190, 230);
const int backdrop_colour = rt::make_colour(14, 8, 30), panel_colour = rt::make_colour(34, 22, 64);

size_t line_count(const Choice& c) { return c.sections.size() + 1; }

// The first line shown: the selected one stays in sight.
size_t first_shown(const Choice& c) {
    const size_t n = line_count(c);
    if (n <= visible_lines) return 0;
    const size_t first = c.selected >= visible_lines / 2 ? c.selected - visible_lines / 2 : 0;
    return std::min(first, n - visible_lines);
}

// A small wedge over or under the lines, pointing to lines the list holds beyond those in sight
// (a song may have twenty sections, and a tap on the last line shown brings on the next ones).
void draw_more_lines_mark(rt::Renderer& d, double tip_y, bool up) {
    // Six strips, each 2 pixels high, widen from a half width of 2 at the tip to 14.5 at the base.
    // The wedge is 12 pixels high, growing downwards from the tip when it points up and upwards
    // when it points down.
    for (int k = 0; k < 6; ++k) {
        const double half = 2 + 2.5 * k, y = up ? tip_y + 2 * k : tip_y - 2 * k - 2;
        d.draw_rectangle(320 - half, y, 320 + half, y + 2, false);
    }
}

std::string clock_text(double seconds) {
    // Fractions are cut off, not rounded, and negative times become 0: 95.7 seconds reads "1:35".
    const int s = static_cast<int>(std::max(0.0, seconds));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

std::string line_text(const Choice& c, size_t line) {
    if (line == 0) return "WHOLE SONG";
    const Section& s = c.sections[line - 1];
    return std::to_string(line) + "  " + s.name + "  " + clock_text(s.start_s) + "-" + clock_text(s.end_s);
}

std::string song_title(const Game& g, const SongEntry& song) {
    // The imported song is recognised by its address, so the entry must be that very object and
    // not a copy of it. Its title comes from the song chosen at the moment.
    return &song == &imported_song ? g.songs().chosen().title : std::string(song.label);
}

void change_speed(rt::Frame& f, Game& g, int step) {
    Choice& c = g.practice_choice;
    // At either end of the range the clamp gives back the present speed, and the press then passes
    // without a sound.
    const int v = std::clamp(c.speed_percent + step * speed_step_percent, min_speed_percent, max_speed_percent);
    if (v == c.speed_percent) return;
    c.speed_percent = v;
    play_sound(f, g.names.sounds.button_sound);
}

void select(rt::Frame& f, Game& g, size_t line) {
    Choice& c = g.practice_choice;
    // A line past the end becomes the last one, so callers may add one line or a whole page
    // without checking.
    line = std::min(line, line_count(c) - 1);
    if (line == c.selected) return;
    c.selected = line;
    play_sound(f, g.names.sounds.button_sound);
}

void start(rt::Frame& f, Game& g) {
    Choice& c = g.practice_choice;
    // No song is set until open_chooser has run, and the room to go to is found through it.
    if (!c.song) return;
    // With this set, song_starts takes speed and section from the choice instead of from the
    // options.
    c.chosen = true;
    c.section = c.selected == 0 ? std::nullopt : std::optional<size_t>(c.selected - 1);
    f.audio().stop(g.names.sounds.bg_sound);
    play_sound(f, g.names.sounds.button_sound);
    f.ads().banner_remove();
    f.goto_room(g.names.song(c.song->id).song_room);
}

void back(rt::Frame& f, Game& g) {
    play_sound(f, g.names.sounds.button_sound);
    // The speed and the selected line stay as they are; only the mark that makes the next song a
    // practice play is cleared.
    g.practice_choice.chosen = false;
    f.goto_room(g.names.rooms.list_lagu);
}

void take_key(rt::Frame& f, Game& g, int key) {
    Choice& c = g.practice_choice;
    // The test against 0 keeps the unsigned line number from wrapping to a huge value, which
    // select would take for the last line.
    if (key == rt::key::up && c.selected > 0) select(f, g, c.selected - 1);
    else if (key == rt::key::down) select(f, g, c.selected + 1);
    else if (key == rt::key::page_up) select(f, g, c.selected > visible_lines ? c.selected - visible_lines : 0);
    else if (key == rt::key::page_down) select(f, g, c.selected + visible_lines);
    else if (key == rt::key::left) change_speed(f, g, -1);
    else if (key == rt::key::right) change_speed(f, g, 1);
    else if (key == rt::key::enter) start(f, g);
    else if (key == rt::key::backspace || key == rt::key::escape) back(f, g);
}

void take_tap(rt::Frame& f, Game& g) {
    const rt::World::Touch& t = f.touch(0);
    // Taps act when the finger lifts, and only the first touch is looked at.
    if (!t.released) return;
    Choice& c = g.practice_choice;
    if (slower.holds(t.x, t.y)) change_speed(f, g, -1);
    else if (faster.holds(t.x, t.y)) change_speed(f, g, 1);
    else if (back_button.holds(t.x, t.y)) back(f, g);
    else if (start_button.holds(t.x, t.y)) start(f, g);
    else if (t.x >= lines_left && t.x <= lines_right && t.y >= lines_top &&
             t.y < lines_top + line_height * static_cast<double>(visible_lines)) {
        const size_t line = first_shown(c) + static_cast<size_t>((t.y - lines_top) / line_height);
        // A short list leaves empty rows, where a tap does nothing.
        if (line < line_count(c)) {
            // A tap on the line already chosen starts it, as a second press of Enter would.
            if (line == c.selected) start(f, g);
            else select(f, g, line);
        }
    }
}

void draw_chooser(rt::Frame& f, const Game& g) {
    const Choice& c = g.practice_choice;
    const Names::Fonts& fonts = g.names.fonts;
    rt::Renderer& d = f.gfx();
    d.set_colour(backdrop_colour);
    d.draw_rectangle(0, 0, 640, 960, false);
    d.set_colour(panel_colour);
    d.draw_rectangle(30, 50, 610, 930, false);
    d.set_halign(rt::HAlign::center);
    d.set_colour(selected_colour);
    d.set_font(fonts.font_title);
    d.draw_text(320, 76, "PRACTICE");
    d.set_colour(rt::colour_white);
    d.set_font(fonts.font2);
    if (c.song) d.draw_text(320, 140, song_title(g, *c.song));
    menu_look::draw_button(d, fonts, (slower.left + slower.right) / 2, (slower.top + slower.bottom) / 2,
                           slower.right - slower.left, slower.bottom - slower.top, "-");
    menu_look::draw_button(d, fonts, (faster.left + faster.right) / 2, (faster.top + faster.bottom) / 2,
                           faster.right - faster.left, faster.bottom - faster.top, "+");
    d.set_colour(rt::colour_white);
    d.set_halign(rt::HAlign::center);
    d.set_font(fonts.font2);
    d.draw_text(320, 198, "SPEED");
    d.set_colour(selected_colour);
    d.draw_text(320, 228, std::to_string(c.speed_percent) + "%");
    d.set_halign(rt::HAlign::left);
    d.set_font(fonts.font2);
    const size_t first = first_shown(c);
    for (size_t i = 0; i < visible_lines && first + i < line_count(c); ++i) {
        const size_t line = first + i;
        const double top = lines_top + line_height * static_cast<double>(i);
        if (line == c.selected) {
            d.set_colour(selected_colour);
            // Two outlines, one a pixel inside the other, make a thicker frame, ending 4 pixels
            // short of the next line.
            for (int k = 0; k < 2; ++k) d.draw_rectangle(lines_left + k, top + k, lines_right - k, top + line_height - 4 - k, true);
        }
        d.set_colour(line == c.selected ? selected_colour : line_colour);
        d.draw_text(lines_left + 14, top + 8, line_text(c, line));
    }
    d.set_colour(line_colour);
    if (first > 0) draw_more_lines_mark(d, lines_top - 16, true);
    if (first + visible_lines < line_count(c)) draw_more_lines_mark(d, lines_top + line_height * visible_lines + 14, false);
    menu_look::draw_button(d, fonts, (back_button.left + back_button.right) / 2, (back_button.top + back_button.bottom) / 2,
                           back_button.right - back_button.left, back_button.bottom - back_button.top, "BACK");
    menu_look::draw_button(d, fonts, (start_button.left + start_button.right) / 2,
                           (start_button.top + start_button.bottom) / 2, start_button.right - start_button.left,
                           start_button.bottom - start_button.top, "START");
    d.set_colour(rt::colour_white);
}

}  // namespace

void open_chooser(rt::World& w, Game& g, const SongEntry& song) {
    Choice& c = g.practice_choice;
    // The address is kept, not a copy, so the entry must outlive the choice.
    c.song = &song;
    c.sections = sections_of(w, g, song);
    // A line selected for an earlier song may not exist in this one's list.
    c.selected = 0;
    c.chosen = false;
    // The speed last chosen carries over from song to song; a value outside the range, such as one
    // never set, becomes 100.
    if (c.speed_percent < min_speed_percent || c.speed_percent > max_speed_percent) c.speed_percent = 100;
    play_sound(w, g.names.sounds.button_sound);
    w.goto_room(g.practice_refs.chooser);
}

// Songs started after this follow the options' speed and section again; the rest of the choice is
// kept.
void leave_chooser_choice(Game& g) { g.practice_choice.chosen = false; }

void draw_practice_button(rt::Renderer& d, const Names& n, const ButtonBox& b, double alpha) {
    // The caller's colour is put back at the end, but alpha is left at 1, the alignment at left
    // and the font at font_level, whatever they were before.
    const int colour = d.colour();
    d.set_alpha(alpha * 0.92);
    d.set_colour(menu_look::button_fill);
    d.draw_rectangle(b.left, b.top, b.right, b.bottom, false);
    d.set_alpha(alpha);
    d.set_colour(menu_look::button_edge);
    d.draw_rectangle(b.left, b.top, b.right, b.bottom, true);
    d.set_colour(rt::colour_white);
    d.set_font(n.fonts.font_level);
    d.set_halign(rt::HAlign::center);
    d.draw_text((b.left + b.right) / 2, b.top + (b.bottom - b.top) / 2 - 7, practice_word);
    d.set_halign(rt::HAlign::left);
    d.set_alpha(1);
    d.set_colour(colour);
}

void register_chooser(rt::World& w, Game& g) {
    // The handlers hold the game by reference, so it must outlive the world's use of them. Taps
    // are polled every step, while keys arrive as press events.
    w.define({.name = chooser_kind,
              .on_step = [&g](rt::Frame& f, rt::Instance&) { take_tap(f, g); },
              .on_key_press = [&g](rt::Frame& f, rt::Instance&, int key) { take_key(f, g, key); },
              .draw = [&g](rt::Frame& f, rt::Instance&) { draw_chooser(f, g); }});
    w.define_room({.name = chooser_room,
                   .width = 640,
                   .height = 960,
                   .view = {0, 0, 640, 960},
                   .instances = {{chooser_kind, 0, 0}},
                   .start_code = [](rt::Frame& f) { f.gfx().end_3d(); }});
    // The room's reference is kept for open_chooser, which needs it to get here, so registration
    // has to come first.
    g.practice_refs.chooser = w.room_ref(chooser_room);
}

}  // namespace game::practice
