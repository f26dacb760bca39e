// The song list: a button (or, while the song is locked, a lock) beside each song's title and best
// score, over a backdrop that stays still while a finger drags the list.
#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <utility>
#include <vector>

#include "game/core/instance_values.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/menus/list_keys.hpp"
#include "game/menus/menu_layout.hpp"
#include "game/settings/settings.hpp"
#include "game/menus/menus.hpp"
#include "game/practice/practice.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/storage/ini.hpp"

namespace game::menus {

namespace {

constexpr double song_button_speed = 0.1;
constexpr int title_colour = 255;         // red
constexpr int best_score_colour = 32896;  // olive
constexpr double text_depth = 0;
constexpr double button_depth = 0;
constexpr double plate_depth = 50;        // over the backdrop, under the texts, stars and buttons
constexpr double backdrop_depth = 100000;

constexpr double title_x = 72;
const int plate_edge_colour = rt::make_colour(170, 150, 220);
const int hint_colour = rt::make_colour(120, 110, 160);
constexpr double songs_hint_dy = 44;  // the line on song folders, under the hint
constexpr double songs_hint_px = 580;
constexpr double songs_hint_line_px = 24;
// A failed store's line: on the display, in the band beside the back button.
constexpr double store_notice_x = (menu_layout::back_dx + menu_layout::back_half_size + menu_layout::row_plate_right) / 2;
constexpr double store_notice_line = 26;
constexpr double store_notice_y = menu_layout::back_dy - store_notice_line;  // the first line's top

void start_song(rt::Frame& f, const Names& n, const SongEntry& song) {
    f.audio().stop(n.sounds.bg_sound);
    play_sound(f, n.sounds.button_sound);
    f.ads().banner_remove();
    f.goto_room(n.song(song.id).song_room);
}

double plate_top(const SongEntry& song) { return song.list_title_y - menu_layout::row_plate_above_title; }
double plate_bottom(const SongEntry& song) { return song.list_best_y + menu_layout::row_plate_below_score; }

// A button mostly gone under the heading no longer takes taps: the player cannot see it.
constexpr double tappable_visibility = 0.5;

// The level tabs: four small tabs on the best-score line, between its text and the PLAY button.
constexpr double level_tab_x0 = 296, level_tab_w = 40, level_tab_h = 24, level_tab_dy = 1;
constexpr std::array<const char*, levels::count> level_tab_labels = {"EASY", "MED", "HARD", "EXP"};
const int level_chosen_colour = rt::make_colour(90, 60, 170);  // as the imported rows' tabs
const int level_choice_colour = rt::make_colour(150, 140, 190);
constexpr double tab_tap_slop_px = 12;

double level_tab_top(const SongEntry& song) { return song.list_best_y + level_tab_dy; }

// PRACTICE above the PLAY button, along the top of the row's plate; a little left of PLAY's middle,
// so that the keys moving from row to row by the column land on PLAY, not on it.
constexpr double practice_left_dx = 62, practice_right_dx = 50, practice_above_title = 11, practice_height = 15;
practice::ButtonBox practice_box(const SongEntry& song) {
    const double top = song.list_title_y - practice_above_title;
    return {menu_layout::song_button_x - practice_left_dx, top, menu_layout::song_button_x + practice_right_dx,
            top + practice_height};
}

void draw_level_tabs(rt::Renderer& d, const Game& g, size_t row, double alpha) {
    const double top = level_tab_top(song_table[row]);
    const int chosen = level_played(g, row);
    d.set_font(g.names.fonts.font_level);
    d.set_halign(rt::HAlign::center);
    for (int k = 0; k < levels::count; ++k) {
        const double x = level_tab_x0 + level_tab_w * k;
        const bool on = k == chosen;
        d.set_colour(on ? level_chosen_colour : level_choice_colour);
        d.set_alpha(alpha);
        d.draw_rectangle(x + 1, top, x + level_tab_w - 2, top + level_tab_h, !on);
        d.set_colour(on ? rt::colour_white : level_chosen_colour);
        d.draw_text(x + level_tab_w / 2 - 0.5, top + 5, level_tab_labels[static_cast<size_t>(k)]);
    }
    d.set_halign(rt::HAlign::left);
}

}  // namespace

std::vector<rt::Box> level_tab_boxes(size_t row) {
    std::vector<rt::Box> out;
    const double top = level_tab_top(song_table.at(row));
    for (int k = 0; k < levels::count; ++k) {
        const double x = level_tab_x0 + level_tab_w * k;
        out.push_back({x + 1, top, x + level_tab_w - 2, top + level_tab_h});
    }
    return out;
}

rt::Box practice_button_box(size_t row) {
    const practice::ButtonBox p = practice_box(song_table.at(row));
    return {p.left, p.top, p.right, p.bottom};
}

namespace {

// A tap on a row's level tab (room point x, y): that level becomes the song's, kept in play.ini.
bool tap_level_tab(rt::Frame& f, Game& g, double x, double y) {
    for (size_t row = 0; row < playable_songs; ++row) {
        const practice::ButtonBox p = practice_box(song_table[row]);
        if (x >= p.left && x <= p.right && y >= p.top - 4 && y <= p.bottom + 2) {
            if (row_visibility(f, p.top) < 0.5 || g.state.row(song_table[row]).unlocked != 1) return false;
            f.ads().banner_remove();
            practice::open_chooser(f, g, song_table[row]);
            return true;
        }
        const double top = level_tab_top(song_table[row]);
        if (y < top - 4 || y > top + level_tab_h + 4 || x < level_tab_x0 || x >= level_tab_x0 + levels::count * level_tab_w)
            continue;
        if (row_visibility(f, top) < 0.5) return false;  // mostly gone under the heading
        const int level = static_cast<int>((x - level_tab_x0) / level_tab_w);
        if (level == level_played(g, row)) return true;
        choose_level(f, g, row, level);
        play_sound(f, g.names.sounds.button_sound);
        lay_filled_stars(f, g, row);
        return true;
    }
    return false;
}

bool in_style_toggle(double x, double y) {
    return x >= menu_layout::style_left && x <= menu_layout::style_right && y >= menu_layout::style_top &&
           y <= menu_layout::style_bottom;
}

// Turns the style over for the songs started from now on. The choice wins over a --style given for
// this run (the player has just asked for it), and play.ini keeps it; a failed store says so and
// the choice holds for this run.
void toggle_style(rt::Frame& f, Game& g) {
    const bool timed = !timed_style(g);
    g.play.timed = timed;
    g.options.timed.reset();
    play_sound(f, g.names.sounds.button_sound);
    rt::IniFile ini = f.storage().open(settings::play_file);
    ini.write_string(settings::section, settings::style_key, timed ? "timed" : "classic");
    g.notices.best = f.storage().store(settings::play_file, ini)
                         ? ""
                         : std::string("Could not save the style: ") + rt::store_failure_words(f.storage().last_failure());
    // The rows show the chosen style's bests and stars.
    for (size_t row = 0; row < playable_songs; ++row) lay_filled_stars(f, g, row);
}

void draw_style_toggle(rt::Renderer& d, const rt::View& v, const Game& g) {
    const bool timed = timed_style(g);
    const double x0 = v.x + menu_layout::style_left, x1 = v.x + menu_layout::style_right;
    const double y0 = v.y + menu_layout::style_top, y1 = v.y + menu_layout::style_bottom;
    const double mid = (x0 + x1) / 2;
    d.set_alpha(1);
    d.set_font(g.names.fonts.font_level);
    d.set_halign(rt::HAlign::center);
    // Outlined, not filled, over the dark heading: the chosen half has a second edge inside and white text.
    for (int half = 0; half < 2; ++half) {
        const bool on = (half == 1) == timed;
        const double l = half == 0 ? x0 : mid, r = half == 0 ? mid : x1;
        d.set_colour(level_choice_colour);
        d.draw_rectangle(l, y0, r, y1, true);
        if (on) d.draw_rectangle(l + 2, y0 + 2, r - 2, y1 - 2, true);
        d.set_colour(on ? rt::colour_white : level_choice_colour);
        d.draw_text((l + r) / 2, (y0 + y1) / 2 - 7, half == 0 ? "CLASSIC" : "TIMED");
    }
    d.set_halign(rt::HAlign::left);
}

// A press and its release within a few pixels, the list not moved between: a tap.
struct TabPress {
    bool pressed = false;
    double x = 0, y = 0, view_y = 0;
};

constexpr double fling_keep = 0.95;  // of the fling's speed, each frame
constexpr double fling_stop = 0.5;

// Follows touch 0 with the view's top edge; only the vertical position changes. A longer list
// (with song folders) keeps the finger's speed after it lifts, slowing down.
void drag_list(rt::Frame& f, rt::Instance& self) {
    ScrollerValues scroller(self);
    double& scroll = scroller.scroll;
    double& prevy = scroller.prevy;
    const rt::World::Touch& t = f.touch(0);
    rt::View& v = f.view();
    const bool was_dragging = scroll == 1;
    // Only a list longer than the five songs' (song folders added) keeps moving after a fling.
    const bool flings = f.room().height > menu_layout::list_height;
    double& fling = scroller.fling;
    auto clamp_top = [&](double top) {
        if (top < 0) top = 0;
        if (top + v.height > f.room().height) top = f.room().height - v.height;
        return top;
    };
    if (flings && !was_dragging && fling != 0) {
        v.y = clamp_top(v.y - fling);
        fling *= fling_keep;
        if (std::abs(fling) < fling_stop) fling = 0;
    }
    // A touch that landed in this frame while a drag was under way (the finger lifted and touched
    // again within the frame): the touch's position is now the new one's, no step of the old drag.
    const bool landed_again = was_dragging && t.pressed && t.held;
    if (was_dragging) {
        if (t.held && !landed_again) {
            // Display pixels, unconverted: a finger moving n pixels moves the list n room pixels.
            const double top = clamp_top(v.y - (t.y - prevy));
            if (flings) fling = 0.5 * fling + 0.5 * (t.y - prevy);
            v.y = top;
            prevy = t.y;
        }
        if (t.released || landed_again) {
            prevy = 0;
            scroll = 0;
        }
    }
    if (t.pressed && (!was_dragging || landed_again)) {
        scroll = 1;
        fling = 0;
        prevy = t.y;
        // A touch that came and went within one frame is a tap, not the start of a drag that
        // would wait for a release that has already happened.
        if (!t.held) {
            prevy = 0;
            scroll = 0;
        }
    }
}

}  // namespace

double card_visibility(const rt::World& w, double card_top) {
    const double on_display = card_top - w.view().y;
    const double clear = menu_layout::list_panel_top + menu_layout::row_fade_margin;
    return std::clamp((on_display - clear + menu_layout::row_fade_px) / menu_layout::row_fade_px, 0.0, 1.0);
}

double row_visibility(const rt::World& w, double room_y) {
    double top = room_y;
    for (size_t i = 0; i < playable_songs; ++i)
        if (room_y >= plate_top(song_table[i]) && room_y <= plate_bottom(song_table[i])) top = plate_top(song_table[i]);
    return card_visibility(w, top);
}

void draw_row_card(rt::Renderer& d, double top, double bottom, double alpha, double cut) {
    d.set_colour(rt::colour_white);
    d.set_alpha(alpha);
    d.draw_rectangle(menu_layout::row_plate_left, top, menu_layout::row_plate_right, std::min(bottom, cut), false);
    d.set_colour(plate_edge_colour);
    d.set_alpha(alpha);
    d.draw_rectangle(menu_layout::row_plate_left, top, menu_layout::row_plate_right, bottom, true);
}

void draw_list_store_notice(rt::Renderer& d, const Names& n, const rt::View& v, const std::string& notice, double first_line_y) {
    if (notice.empty()) return;
    const double y = first_line_y >= 0 ? first_line_y : store_notice_y;
    d.set_font(n.fonts.font4);
    d.set_colour(rt::colour_red);
    d.set_halign(rt::HAlign::center);
    // On two lines, what failed and why, to fit beside the button.
    const size_t why = notice.find(": ");
    if (why == std::string::npos) {
        d.draw_text(v.x + store_notice_x, v.y + y + store_notice_line / 2, notice);
    } else {
        d.draw_text(v.x + store_notice_x, v.y + y, notice.substr(0, why + 1));
        d.draw_text(v.x + store_notice_x, v.y + y + store_notice_line, notice.substr(why + 2));
    }
    d.set_halign(rt::HAlign::left);
}

void draw_list_backdrop(rt::Renderer& d, const Names& n, const rt::View& v, double x0, double x1, double y0, double y1) {
    if (x1 > x0 && y1 > y0) d.draw_background_part(n.backgrounds.bisa, x0 - v.x, y0 - v.y, x1 - x0, y1 - y0, x0, y0);
}

// The part of the card on the display, if the card is opaque (its whole row shows).
void add_opaque_card(const rt::World& w, double top, double bottom, std::vector<std::pair<double, double>>& cards) {
    const rt::View& v = w.view();
    const double shown_top = std::max(top, v.y);
    const double shown_bottom = std::min(bottom, v.y + v.height);
    if (shown_top < shown_bottom && card_visibility(w, top) >= 1) cards.push_back({shown_top, shown_bottom});
}

rt::Handler draw_in_row(const rt::SpriteRef& sprite) {
    return [sprite](rt::Frame& f, rt::Instance& self) {
        const double a = row_visibility(f, self.y);
        if (a > 0) f.gfx().draw_sprite_ext(sprite, self.image_index, self.x, self.y, 1, 1, 0, rt::colour_white, a);
    };
}

namespace {

// Each song's PLAY button, and its lock while the song is locked.
void define_song_buttons(rt::World& w, Game& g) {
    GameState& s = g.state;
    const Names& n = g.names;
    const rt::SpriteRef lock_sprite = w.sprite_ref("spr_lock");

    for (size_t i = 0; i < playable_songs; ++i) {
        const SongEntry& song = song_table[i];
        w.define({.name = song.song_button,
                  .depth = button_depth,
                  .sprite = "spr_play",
                  .image_speed = song_button_speed,
                  .on_create = [](rt::Frame&, rt::Instance& self) { self.image_speed = song_button_speed; },
                  .on_tap =
                      [&song, &n, i](rt::Frame& f, rt::Instance& self) {
                          // The PRACTICE button above takes the taps on the top of the PLAY button's box.
                          const rt::Box p = practice_button_box(i);
                          const double x = f.view().x + f.touch(0).x, y = f.view().y + f.touch(0).y;
                          if (x >= p.left && x <= p.right && y >= p.top - 4 && y <= p.bottom + 2) return;
                          if (row_visibility(f, self.y) >= tappable_visibility) start_song(f, n, song);
                      },
                  .draw = draw_in_row(n.sprites.spr_play)});
        if (song.lock_object[0] == '\0') continue;
        const rt::KindRef unlocked = w.kind_ref(song.song_button);
        // No tap handler: a locked song does nothing when tapped.
        w.define({.name = song.lock_object,
                  .depth = button_depth,
                  .sprite = "spr_lock",
                  .image_speed = 0,
                  .on_step =
                      [&s, &song, unlocked](rt::Frame& f, rt::Instance& self) {
                          if (s.row(song).unlocked == 1) f.change_kind(self, unlocked, rt::World::Change::perform);
                      },
                  .draw = draw_in_row(lock_sprite)});
    }
}

void define_list_titles(rt::World& w, const Names& n) {
    w.define({.name = "list_draw",
              .depth = text_depth,
              .draw =
                  [&n](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      d.set_font(n.fonts.font2);
                      d.set_colour(title_colour);
                      d.set_halign(rt::HAlign::left);
                      for (size_t i = 0; i < playable_songs; ++i) {
                          d.set_alpha(row_visibility(f, song_table[i].list_title_y));
                          d.draw_text(title_x, song_table[i].list_title_y, song_table[i].label);
                      }
                      d.set_alpha(1);
                  }});
}

// A press on the list that lifts as a tap: on the style toggle or on a level tab.
void take_list_tap(rt::Frame& f, Game& g, TabPress& press) {
    const rt::World::Touch& t = f.touch(0);
    if (t.pressed) press = {true, t.x, t.y, f.view().y};
    if (!t.released || !press.pressed) return;
    press.pressed = false;
    if (std::abs(t.x - press.x) > tab_tap_slop_px || std::abs(t.y - press.y) > tab_tap_slop_px ||
        std::abs(f.view().y - press.view_y) > tab_tap_slop_px)
        return;
    if (in_style_toggle(t.x, t.y)) {
        toggle_style(f, g);
        return;
    }
    tap_level_tab(f, g, f.view().x + t.x, f.view().y + t.y);
}

void draw_best_scores(rt::Frame& f, const Game& g) {
    rt::Renderer& d = f.gfx();
    for (size_t i = 0; i < playable_songs; ++i) {
        const SongEntry& song = song_table[i];
        const double a = row_visibility(f, song.list_best_y);
        d.set_font(g.names.fonts.font4);
        d.set_colour(best_score_colour);
        d.set_halign(rt::HAlign::left);
        d.set_alpha(a);
        d.draw_text(title_x, song.list_best_y,
                    (timed_style(g) ? "Timed Best : " : g.play.strict ? "Strict Best : " : "Best Score : ") +
                        rt::IniFile::format_real(shown_best(g, i)));
        if (a > 0) draw_level_tabs(d, g, i, a);
        const double title_a = row_visibility(f, song.list_title_y);
        if (title_a > 0 && g.state.row(song).unlocked == 1) practice::draw_practice_button(d, g.names, practice_box(song), title_a);
    }
    d.set_alpha(1);
    draw_style_toggle(d, f.view(), g);
}

// With strict mode on, the list shows the best of strict runs, which are kept apart. Each row's
// best is that of the level chosen on its tabs, drawn beside it.
void define_best_scores(rt::World& w, Game& g) {
    auto press = std::make_shared<TabPress>();
    w.define({.name = "score_draw",
              .depth = text_depth,
              .on_create = [press](rt::Frame&, rt::Instance&) { *press = TabPress{}; },
              .on_step = [&g, press](rt::Frame& f, rt::Instance&) { take_list_tap(f, g, *press); },
              .draw = [&g](rt::Frame& f, rt::Instance&) { draw_best_scores(f, g); }});
}

// Stays still on the display while the list scrolls over it. It is not drawn beneath the cards
// that are wholly visible (they are opaque, the five songs' and those of the rows added after
// them), only around them. Rows added after the five songs' end above the back button: they
// draw the backdrop below that line themselves, over their ends.
void draw_backdrop_around_cards(rt::Frame& f, Game& g, rt::Instance& self) {
    const rt::View& v = f.view();
    self.x = v.x;
    self.y = v.y;
    rt::Renderer& d = f.gfx();
    std::vector<std::pair<double, double>> cards;  // top and bottom on the display
    for (size_t i = 0; i < playable_songs; ++i)
        add_opaque_card(f, plate_top(song_table[i]), plate_bottom(song_table[i]), cards);
    const bool rows = g.songs().has_list_rows();
    if (rows) g.songs().add_list_cards(f, cards);
    std::sort(cards.begin(), cards.end());
    const double end = v.y + (rows ? menu_layout::list_rows_end : v.height);
    // Bands in room coordinates, so that their edges are the cards' own.
    const auto band = [&](double x0, double x1, double y0, double y1) {
        draw_list_backdrop(d, g.names, v, x0, x1, y0, y1);
    };
    double y = v.y;
    for (auto [top, bottom] : cards) {
        bottom = std::min(bottom, end);
        if (top < y || top >= bottom) continue;  // cards do not overlap; never draw a band twice
        band(v.x, v.x + v.width, y, top);
        band(v.x, menu_layout::row_plate_left, top, bottom);
        band(menu_layout::row_plate_right, v.x + v.width, top, bottom);
        y = bottom;
    }
    band(v.x, v.x + v.width, y, end);
}

// The text in lines no wider than `px`, broken after a space or a '/' where it can be, else
// before a whole character: a folder's path is shown whole, however long.
std::vector<std::string> wrap_to_width(rt::Renderer& d, const std::string& text, double px) {
    std::vector<std::string> pieces;  // each ends where a line may break
    for (size_t i = 0; i < text.size();) {
        size_t end = text.find_first_of(" /", i);
        end = end == std::string::npos ? text.size() : end + 1;
        pieces.push_back(text.substr(i, end - i));
        i = end;
    }
    std::vector<std::string> lines(1);
    for (const std::string& piece : pieces) {
        if (lines.back().empty() || d.text_width(lines.back() + piece) <= px) {
            lines.back() += piece;
        } else {
            lines.push_back(piece);
        }
        // A piece wider than a whole line (a folder's long name) goes on character by character.
        while (d.text_width(lines.back()) > px) {
            std::string& line = lines.back();
            size_t cut = line.size();
            do {
                do --cut;
                while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80);
            } while (cut > 0 && d.text_width(line.substr(0, cut)) > px);
            if (cut == 0) break;  // not even one character fits: leave it as it is
            std::string rest = line.substr(cut);
            line.resize(cut);
            lines.push_back(std::move(rest));
        }
    }
    return lines;
}

// The hint for a first visit, fixed on the display under the five songs' rows.
void draw_first_visit_hint(rt::Frame& f, const Game& g) {
    rt::Renderer& d = f.gfx();
    d.set_font(g.names.fonts.font4);
    d.set_colour(hint_colour);
    d.set_halign(rt::HAlign::center);
    if (f.room().height <= menu_layout::list_height) {
        d.draw_text(menu_layout::centre_x, f.view().y + menu_layout::list_hint_y, "Drag the list to scroll, tap PLAY to start");
        // On the page its ADD SONGS button stands there instead.
        if (const std::string& hint = g.songs().songs_hint(); !hint.empty() && !g.options.on_page) {
            double y = f.view().y + menu_layout::list_hint_y + songs_hint_dy;
            for (const std::string& line : wrap_to_width(d, hint, songs_hint_px)) {
                d.draw_text(menu_layout::centre_x, y, line);
                y += songs_hint_line_px;
            }
        }
    }
    d.set_halign(rt::HAlign::left);
}

// A light card behind each song's row, so that title, score, stars and button read as one; it
// scrolls with the list, opaque once the whole row shows (the backdrop is left out beneath it)
// and fading out under the heading. Under the rows, fixed on the display, a hint for a first visit.
void define_backdrop_and_plates(rt::World& w, Game& g) {
    w.define({.name = "draw_back_list",
              .depth = backdrop_depth,
              .draw = [&g](rt::Frame& f, rt::Instance& self) { draw_backdrop_around_cards(f, g, self); }});

    const std::string& store_notice = g.notices.best;
    w.define({.name = "list_plates",
              .depth = plate_depth,
              .draw =
                  [&g, &store_notice](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      for (size_t i = 0; i < playable_songs; ++i) {
                          const SongEntry& song = song_table[i];
                          const double a = row_visibility(f, plate_top(song));
                          if (a > 0) draw_row_card(d, plate_top(song), plate_bottom(song), a);
                      }
                      d.set_alpha(1);
                      draw_first_visit_hint(f, g);
                      // Rows after the five songs' draw it themselves, over the band that ends them.
                      if (!g.songs().has_list_rows()) draw_list_store_notice(d, g.names, f.view(), store_notice);
                  }});
}

// Also the list's keys, wheel and typing: the one kind every visit of the list holds.
void define_list_scroller(rt::World& w, const std::shared_ptr<SongListKeys>& keys) {
    w.define({.name = "scrool_obj",
              .visible = false,
              .on_create =
                  [keys](rt::Frame& f, rt::Instance& self) {
                      ScrollerValues scroller(self);
                      scroller.scroll = 0;
                      scroller.prevy = 0;
                      keys->enter(f);
                  },
              .on_step =
                  [keys](rt::Frame& f, rt::Instance& self) {
                      keys->step(f);
                      drag_list(f, self);
                  },
              .on_key_press = [keys](rt::Frame& f, rt::Instance&, int key) { keys->key(f, key); },
              .on_room_end = [keys](rt::Frame& f, rt::Instance&) { keys->leave(f); }});
}

}  // namespace

void register_song_list(rt::World& w, Game& g, const std::shared_ptr<SongListKeys>& keys) {
    define_song_buttons(w, g);
    define_list_titles(w, g.names);
    define_best_scores(w, g);
    define_backdrop_and_plates(w, g);
    define_list_scroller(w, keys);
}

}  // namespace game::menus
