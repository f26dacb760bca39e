// The "YOUR SONGS" part of the song list: a row per imported song after the five songs, with its
// title, artist, length, a choice of the difficulties its chart has, its best score and stars for
// the chosen one, and a PLAY button. Only the rows on the display are drawn, so a list of
// thousands scrolls as smoothly as one of five.
#include "game/library/song_rows.hpp"
#include "game/practice/practice.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/library/play.hpp"
#include "game/library/text.hpp"
#include "game/menus/menu_layout.hpp"
#include "game/menus/menus.hpp"
#include "game/menus/screen_button.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/storage/storage.hpp"

namespace game::library {

namespace {

// Adds the imported songs to the song list through one object, daftar_impor, which draws the
// heading and the rows on display and turns touches into taps. Rows are laid out in room
// coordinates by row_top, which drawing, tapping and the card list for the backdrop share, so what
// is seen and what is hit agree. SongRows is shared by the callbacks and holds the library, the
// best scores, the press in progress and the chosen difficulties. A tap on a difficulty changes
// the choice; a tap on PLAY reads the folder again, makes it the current song and goes to its
// room.
constexpr double heading_y = 650;
constexpr double unreadable_line_dy = 44;
constexpr double row_pitch = 150;
constexpr double plate_height = 140;
constexpr double title_x = 72;
// Offsets from the row's top; tap uses `difficulty_dy` and `play_dy` too, so moving either moves
// its touch area with it.
constexpr double title_dy = 10, artist_dy = 46, best_dy = 78, difficulty_dy = 108;
constexpr double play_dy = 60;
constexpr double play_half_width = 70, play_half_height = 36;
constexpr double difficulty_slot_px = 110, difficulty_box_height = 28;
constexpr double star_x0 = 300, star_step = 30, star_scale = 0.7;
constexpr double shown_title_px = 360, shown_artist_px = 360;
// How far the finger or the view may move on an axis between press and release for it still to
// count as a tap.
constexpr double tap_slop_px = 12;
constexpr double list_end_margin = 240;

constexpr int title_colour = 255;  // red, as the five songs' titles
constexpr int detail_colour = 32896;  // olive, as their best scores
const int chosen_colour = rt::make_colour(90, 60, 170);
const int choice_colour = rt::make_colour(150, 140, 190);
const int heading_colour = rt::make_colour(90, 60, 170);
const int notice_colour = rt::make_colour(190, 70, 60);

// Under the heading: a line for the folders that could not be read, and one for each bound the
// search reached.
double rows_top(const SongRows& rows) {
    return heading_y + 50 + (rows.lib.unreadable.empty() ? 0 : unreadable_line_dy) +
           static_cast<double>(rows.lib.limits.size()) * unreadable_line_dy;
}
double row_top(const SongRows& rows, size_t i) { return rows_top(rows) + static_cast<double>(i) * row_pitch; }

// As the five songs' rows: a row fades out as it scrolls up under the list's heading.
using menus::card_visibility;

// The rows that stand on the display above the back button, first and one past the last.
std::pair<size_t, size_t> shown_rows(const rt::World& w, const SongRows& rows) {
    const size_t n = rows.shown.size();
    if (n == 0) return {0, 0};
    const rt::View& v = w.view();
    const double first = rows_top(rows);
    const double lo = std::floor((v.y - first) / row_pitch);
    const double hi = std::floor((v.y + menu_layout::list_rows_end - first) / row_pitch);
    const size_t from = lo < 0 ? 0 : static_cast<size_t>(lo);
    const size_t to = hi < 0 ? 0 : std::min(n - 1, static_cast<size_t>(hi));
    return {std::min(from, n), to + 1};
}

std::string minutes(double ms) {
    // Rounding to whole seconds comes before the split, so 59600 ms shows as 1:00 and not 0:60.
    // Minutes are not carried into hours.
    const long s = std::lround(std::max(ms, 0.0) / 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Cut to fit, with an ellipsis.
std::string fitted(rt::Renderer& d, const std::string& text, double px) {
    if (d.text_width(text) <= px) return text;
    std::string t = text;
    while (!t.empty() && d.text_width(t + "...") > px) drop_last_character(t);
    return t + "...";
}

// The difficulties a row shows, in order, each in a slot along the row.
std::vector<int> present(const LibrarySong& s) {
    // A place in this list is a slot on the row, not a difficulty: a chart with only 1 and 3 shows
    // them in slots 0 and 1. draw_row and tap both go through this list to turn a slot into a
    // difficulty.
    std::vector<int> out;
    for (int d = 0; d < 4; ++d)
        if (s.has[static_cast<size_t>(d)]) out.push_back(d);
    return out;
}

// PRACTICE above the row's PLAY button, a little left of its middle (so that the keys moving from
// row to row by the column land on PLAY).
constexpr double practice_top_dy = 2, practice_bottom_dy = 22, practice_left_dx = 70, practice_right_dx = 58;
practice::ButtonBox practice_box(double top) {
    return {menu_layout::song_button_x - practice_left_dx, top + practice_top_dy,
            menu_layout::song_button_x + practice_right_dx, top + practice_bottom_dy};
}

// `timed`: the row shows the timed play's best and its stars, as the five songs' rows do.
void draw_row(rt::Frame& f, const Names& n, SongRows& rows, size_t i, bool timed) {
    const LibrarySong& s = rows.song(i);
    const double top = row_top(rows, i);
    const double a = card_visibility(f, top);
    if (a <= 0) return;
    rt::Renderer& d = f.gfx();
    menus::draw_row_card(d, top, top + plate_height, a, f.view().y + menu_layout::list_rows_end);

    d.set_halign(rt::HAlign::left);
    d.set_font(n.fonts.font2);
    d.set_colour(title_colour);
    d.draw_text(title_x, top + title_dy, fitted(d, s.title, shown_title_px));
    d.set_font(n.fonts.font4);
    d.set_colour(detail_colour);
    const std::string by = (s.artist.empty() ? std::string("unknown artist") : s.artist);
    const std::string details = fitted(d, by, shown_artist_px - 70) + "  " + minutes(s.length_ms);
    d.draw_text(title_x, top + artist_dy, details);
    if (!s.notice.empty()) {
        d.set_colour(notice_colour);
        d.draw_text(title_x + d.text_width(details) + 14, top + artist_dy, s.notice);
        d.set_colour(detail_colour);
    }

    const int chosen = rows.chosen(i);
    const double best = rows.best(i, chosen, timed);
    d.draw_text(title_x, top + best_dy, (timed ? "Timed Best : " : "Best : ") + rt::IniFile::format_real(best));
    const int stars = imported_stars(best, (timed ? s.timed_flawless : s.flawless)[static_cast<size_t>(chosen)]);
    for (int k = 0; k < 5; ++k)
        d.draw_sprite_ext(k < stars ? n.sprites.spr_star_full : n.sprites.spr_star_empty, 0, star_x0 + star_step * k,
                          top + best_dy + 14, star_scale, star_scale, 0, rt::colour_white, a);

    const std::vector<int> ds = present(s);
    for (size_t k = 0; k < ds.size(); ++k) {
        const double x = title_x + difficulty_slot_px * static_cast<double>(k);
        const bool on = ds[k] == chosen;
        d.set_colour(on ? chosen_colour : choice_colour);
        d.set_alpha(a);
        d.draw_rectangle(x - 6, top + difficulty_dy - 3, x + difficulty_slot_px - 16, top + difficulty_dy + difficulty_box_height - 3,
                         !on);
        d.set_colour(on ? rt::colour_white : chosen_colour);
        d.draw_text(x, top + difficulty_dy, difficulty_labels[static_cast<size_t>(ds[k])]);
    }
    d.draw_sprite_ext(n.sprites.spr_play, rows.play_frame, menu_layout::song_button_x, top + play_dy, 1, 1, 0, rt::colour_white,
                      a);
    practice::draw_practice_button(d, n, practice_box(top), a);
    d.set_alpha(1);
}

// The search field and the order button, in the band beside the back button (display-fixed).
void draw_band_controls(rt::Renderer& d, const Names& n, const rt::View& v, const SongRows& rows) {
    using namespace menu_layout;
    const double top = v.y + band_control_top, bottom = v.y + band_control_bottom;
    d.set_alpha(0.95);
    d.set_colour(rt::colour_white);
    d.draw_rectangle(v.x + search_left, top, v.x + search_right, bottom, false);
    d.set_alpha(1);
    d.set_colour(chosen_colour);
    d.draw_rectangle(v.x + search_left, top, v.x + search_right, bottom, true);
    d.set_font(n.fonts.font4);
    d.set_halign(rt::HAlign::left);
    const double text_x = v.x + search_left + 10, text_y = top + 12;
    if (rows.filter.empty()) {
        d.set_colour(choice_colour);
        d.draw_text(text_x, text_y, "Type to search");
    } else {
        // The end of a long search shows, where the typing goes on.
        std::string shown = rows.filter + "|";
        const double room = search_right - search_left - 20;
        while (d.text_width(shown) > room && shown.size() > 1) {
            size_t cut = 1;
            while (cut < shown.size() && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) ++cut;
            shown.erase(0, cut);
        }
        d.set_colour(chosen_colour);
        d.draw_text(text_x, text_y, shown);
    }
    menu_look::draw_plate(d, v.x + order_left, top, v.x + order_right, bottom);
    d.set_colour(rt::colour_white);
    d.set_halign(rt::HAlign::center);
    std::string order = std::string("ORDER: ") + list_order_names[static_cast<size_t>(rows.order)];
    for (char& c : order) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    d.draw_text(v.x + (order_left + order_right) / 2, text_y, order);
    d.set_halign(rt::HAlign::left);
}

void start_imported(rt::Frame& f, const Names& n, LibrarySongs& songs, size_t i) {
    SongRows& rows = songs.rows();
    const LibrarySong s = rows.song(i);
    const SongFolder folder = load_song_folder(s.dir);
    if (!folder.error.empty() ||
        !songs.choose(f, folder, static_cast<Difficulty>(rows.chosen(i)))) {
        f.system().show_message(s.title + " cannot be played: " + (folder.error.empty() ? "no notes" : folder.error));
        return;
    }
    long latest = 0;
    for (const auto& [key, when] : rows.played) latest = std::max(latest, when);
    rows.played[s.key] = latest + 1;
    f.storage().store_text(played_file, played_text(rows.played));
    f.audio().stop(n.sounds.bg_sound);
    play_sound(f, n.sounds.button_sound);
    f.ads().banner_remove();
    f.goto_room(n.song(SongId::impor).song_room);
}

// The practice chooser of row i: the folder is chosen as PLAY would choose it, then the chooser opens.
void open_practice(rt::Frame& f, Game& g, LibrarySongs& songs, size_t i) {
    SongRows& rows = songs.rows();
    const LibrarySong s = rows.song(i);
    const SongFolder folder = load_song_folder(s.dir);
    if (!folder.error.empty() || !songs.choose(f, folder, static_cast<Difficulty>(rows.chosen(i)))) {
        f.system().show_message(s.title + " cannot be played: " + (folder.error.empty() ? "no notes" : folder.error));
        return;
    }
    f.ads().banner_remove();
    practice::open_chooser(f, g, imported_song);
}

void tap(rt::Frame& f, Game& g, LibrarySongs& songs, double display_x, double display_y) {
    const Names& n = g.names;
    SongRows& rows = songs.rows();
    if (display_y >= menu_layout::list_rows_end) return;  // under the band that holds the back button
    const double y = f.view().y + display_y;
    const double first = rows_top(rows);
    if (y < first) return;
    const size_t i = static_cast<size_t>((y - first) / row_pitch);
    if (i >= rows.shown.size()) return;
    const double top = row_top(rows, i);
    if (card_visibility(f, top) < 0.5) return;  // mostly gone under the heading
    if (const practice::ButtonBox p = practice_box(top);
        display_x >= p.left && display_x <= p.right && y >= p.top - 2 && y <= p.bottom + 1) {
        open_practice(f, g, songs, i);
        return;
    }
    if (std::abs(display_x - menu_layout::song_button_x) <= play_half_width &&
        std::abs(y - (top + play_dy)) <= play_half_height) {
        start_imported(f, n, songs, i);
        return;
    }
    if (y >= top + difficulty_dy - 8 && y <= top + difficulty_dy + difficulty_box_height + 4) {
        const std::vector<int> ds = present(rows.song(i));
        const double k = std::floor((display_x - title_x + 6) / difficulty_slot_px);
        if (k >= 0 && k < static_cast<double>(ds.size())) {
            rows.choose(i, ds[static_cast<size_t>(k)]);
            play_sound(f, n.sounds.button_sound);
        }
    }
}

}  // namespace

int SongRows::chosen(size_t row) const {
    const LibrarySong& s = song(row);
    auto it = chosen_by_key.find(s.key);
    if (it != chosen_by_key.end() && s.has[static_cast<size_t>(it->second)]) return it->second;
    for (int d = 3; d >= 0; --d)
        if (s.has[static_cast<size_t>(d)]) return d;
    return 3;
}

void SongRows::choose(size_t row, int d) { chosen_by_key[song(row).key] = d; }

double SongRows::best(size_t row, int d, bool timed) const {
    const std::string& key = song(row).level_keys[static_cast<size_t>(d)];
    return key.empty() ? 0 : bests.read_real(key, best_key(static_cast<Difficulty>(d), timed), 0);
}

void SongRows::arrange() {
    const std::string want = search_fold(filter);
    shown.clear();
    for (size_t i = 0; i < lib.songs.size(); ++i) {
        const LibrarySong& s = lib.songs[i];
        if (want.empty() || search_fold(s.title).find(want) != std::string::npos ||
            search_fold(s.artist).find(want) != std::string::npos || search_fold(s.album).find(want) != std::string::npos)
            shown.push_back(i);
    }
    // The songs stand by artist, then title: each order keeps that among its equals.
    const auto by = [this](auto key) {
        std::stable_sort(shown.begin(), shown.end(), [&](size_t a, size_t b) { return key(lib.songs[a]) < key(lib.songs[b]); });
    };
    switch (order) {
        case ListOrder::artist: break;
        case ListOrder::title: by([](const LibrarySong& s) { return lower(s.title); }); break;
        case ListOrder::length: by([](const LibrarySong& s) { return s.length_ms; }); break;
        // Songs without a level (song.ini names none) after those with one.
        case ListOrder::level: by([](const LibrarySong& s) { return s.level < 0 ? 1000 : s.level; }); break;
        // The latest first; songs never started after them.
        case ListOrder::recent:
            by([this](const LibrarySong& s) {
                auto it = played.find(s.key);
                return it == played.end() ? 0L : -it->second;
            });
            break;
    }
}

std::unordered_map<std::string, long> read_played(const std::string& text) {
    std::unordered_map<std::string, long> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        const std::string_view line(text.data() + pos, nl - pos);
        pos = nl + 1;
        const size_t tab = line.find('\t');
        long when = 0;
        // A line that cannot be read is left out: the song is then simply not recent.
        if (tab == std::string_view::npos || tab + 1 >= line.size()) continue;
        const auto r = std::from_chars(line.data(), line.data() + tab, when);
        if (r.ec != std::errc() || r.ptr != line.data() + tab || when <= 0) continue;
        out[std::string(line.substr(tab + 1))] = when;
    }
    return out;
}

std::string played_text(const std::unordered_map<std::string, long>& played) {
    std::vector<std::pair<long, std::string>> v;
    for (const auto& [key, when] : played) v.push_back({when, key});
    std::sort(v.begin(), v.end());
    std::string out;
    for (const auto& [when, key] : v) out += std::to_string(when) + "\t" + key + "\n";
    return out;
}

ListRow list_row_of(const SongRows& rows, size_t row) {
    ListRow r;
    const double top = row_top(rows, row);
    r.title = rows.song(row).title;
    r.top = top;
    r.bottom = top + plate_height;
    const practice::ButtonBox p = practice_box(top);
    r.items.push_back({p.left, p.top, p.right, p.bottom});
    const std::vector<int> ds = present(rows.song(row));
    for (size_t k = 0; k < ds.size(); ++k) {
        const double x = title_x + difficulty_slot_px * static_cast<double>(k);
        r.items.push_back({x - 6, top + difficulty_dy - 3, x + difficulty_slot_px - 16, top + difficulty_dy + difficulty_box_height - 3});
    }
    r.items.push_back({menu_layout::song_button_x - play_half_width, top + play_dy - play_half_height,
                       menu_layout::song_button_x + play_half_width, top + play_dy + play_half_height});
    return r;
}

double rows_heading_top() { return heading_y; }

double song_list_height(const SongRows& rows) {
    if (rows.lib.songs.empty() && rows.lib.unreadable.empty() && rows.lib.limits.empty()) return 0;
    return std::max(menu_layout::list_height,
                    row_top(rows, rows.shown.size()) + list_end_margin);
}

void add_row_cards(const rt::World& w, const SongRows& rows, std::vector<std::pair<double, double>>& cards) {
    const auto [from, to] = shown_rows(w, rows);
    for (size_t i = from; i < to; ++i) menus::add_opaque_card(w, row_top(rows, i), row_top(rows, i) + plate_height, cards);
}

void register_song_rows(rt::World& w, Game& g, LibrarySongs& songs) {
    SongRows* rows = &songs.rows();
    w.define({.name = "daftar_impor",
              .depth = 0,
              .on_create =
                  [rows, &songs](rt::Frame& f, rt::Instance& self) {
                      // The list room was defined with rows that a later search has found gone.
                      if (!songs.has_list_rows()) {
                          f.destroy(self);
                          return;
                      }
                      // The best scores as the storage holds them now (a song may just have been played).
                      rows->bests = f.storage().exists(best_file) ? f.storage().open(best_file) : rt::IniFile{};
                      rows->pressed = false;
                  },
              .on_step =
                  [rows, &songs, &g](rt::Frame& f, rt::Instance&) {
                      rows->play_frame = std::fmod(rows->play_frame + 0.1, 4);
                      const rt::World::Touch& t = f.touch(0);
                      if (t.pressed) {
                          rows->pressed = true;
                          rows->press_x = t.x;
                          rows->press_y = t.y;
                          rows->press_view_y = f.view().y;
                      }
                      if (t.released && rows->pressed) {
                          rows->pressed = false;
                          if (std::abs(t.y - rows->press_y) <= tap_slop_px && std::abs(t.x - rows->press_x) <= tap_slop_px &&
                              std::abs(f.view().y - rows->press_view_y) <= tap_slop_px)
                              tap(f, g, songs, t.x, t.y);
                      }
                  },
              .draw =
                  [&g, rows](rt::Frame& f, rt::Instance&) {
                      rt::Renderer& d = f.gfx();
                      const double a = card_visibility(f, heading_y);
                      if (a > 0) {
                          d.set_alpha(a);
                          d.set_font(g.names.fonts.font2);
                          d.set_colour(heading_colour);
                          d.set_halign(rt::HAlign::left);
                          d.draw_text(title_x, heading_y, "YOUR SONGS");
                          if (rows->shown.empty() && !rows->filter.empty()) {
                              d.set_font(g.names.fonts.font4);
                              d.set_colour(detail_colour);
                              d.draw_text(title_x, rows_top(*rows) + 10, "No song's title, artist or album holds that");
                          }
                          double line_y = heading_y + unreadable_line_dy + 4;
                          d.set_font(g.names.fonts.font4);
                          d.set_colour(detail_colour);
                          if (!rows->lib.unreadable.empty()) {
                              const size_t n = rows->lib.unreadable.size();
                              d.draw_text(title_x, line_y,
                                          std::to_string(n) + (n == 1 ? " folder" : " folders") + " could not be read");
                              line_y += unreadable_line_dy;
                          }
                          for (const Unreadable& l : rows->lib.limits) {
                              d.draw_text(title_x, line_y, l.reason);
                              line_y += unreadable_line_dy;
                          }
                          d.set_alpha(1);
                      }
                      const auto [from, to] = shown_rows(f, *rows);
                      for (size_t i = from; i < to; ++i) draw_row(f, g.names, *rows, i, timed_style(g));
                      d.set_halign(rt::HAlign::left);
                      // The rows end above the back button: the list's backdrop below that line,
                      // over the rows' ends (the list's own backdrop leaves it out).
                      const rt::View& v = f.view();
                      menus::draw_list_backdrop(d, g.names, v, v.x, v.x + v.width, v.y + menu_layout::list_rows_end, v.y + v.height);
                      if (rows->lib.songs.empty()) {
                          menus::draw_list_store_notice(d, g.names, v, g.notices.best);
                      } else {
                          draw_band_controls(d, g.names, v, *rows);
                          // The band holds the search: a best that could not be stored is told above it.
                          menus::draw_list_store_notice(d, g.names, v, g.notices.best, menu_layout::list_rows_end - 60);
                      }
                  }});
}

}  // namespace game::library
