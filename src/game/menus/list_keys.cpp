// The song list by keys, pads, the wheel and typing: a selection that moves over every row (the
// five songs, then the player's as the search and the order show them) and over each row's level
// tabs and PLAY button, the band of buttons at the foot (back, search, order) and the style toggle
// at the top, and the search
// typed into the list. The "list" trace line tells what the list shows and what is selected.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/menus/list_keys.hpp"
#include "game/menus/menu_layout.hpp"
#include "game/menus/menus.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/keys.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/trace.hpp"

namespace game::menus {

namespace {

constexpr size_t five = playable_songs;
constexpr double wheel_notch_px = 120;
constexpr size_t page_rows = 5;
constexpr double highlight_depth = -1100;  // over the rows and the back button
constexpr int highlight_colour = 0x47c5e8;  // the game's gold, as the controllers' highlight
// Where a selected row must stand to be wholly seen: under the heading's fade, above the foot.
constexpr double shown_top = menu_layout::list_panel_top + menu_layout::row_fade_margin + menu_layout::row_fade_px;
constexpr size_t band_back = 0, band_search = 1, band_order = 2;

// A world made of the menus alone (a test of the scroller) has no library.
bool with_rows(const Game& g) { return g.player_songs && g.songs().has_list_rows(); }

size_t row_count(const Game& g) { return five + (with_rows(g) ? g.songs().list_row_count() : 0); }

double foot_y(const Game& g) { return with_rows(g) ? menu_layout::list_rows_end : 960; }

// A row as the selection sees it: its card and what a press can choose on it, in room pixels.
ListRow nav_row(rt::World& w, const Game& g, const rt::KindRef& back_button, size_t r) {
    if (r >= five) return g.songs().list_row(r - five);
    const SongEntry& song = song_table[r];
    ListRow row;
    row.title = song.label;
    row.top = song.list_title_y - menu_layout::row_plate_above_title;
    row.bottom = song.list_best_y + menu_layout::row_plate_below_score;
    // The row's level tabs, then whatever answers a tap on its card (its PLAY button; a locked song: none).
    row.items = level_tab_boxes(r);
    w.each_active([&](rt::Instance& inst) {
        if (!inst.has_mask || inst.kind == back_button.id() || !w.kind_def(inst.kind).on_tap) return;
        const rt::Box b = inst.bbox();
        const double cy = (b.top + b.bottom) / 2;
        if (cy >= row.top && cy <= row.bottom && b.bottom - b.top < row.bottom - row.top) row.items.push_back(b);
    });
    std::sort(row.items.begin(), row.items.end(), [](const rt::Box& a, const rt::Box& b) { return a.left < b.left; });
    // PRACTICE stands above PLAY, but is walked to first: PLAY stays the row's last item.
    if (g.state.row(song).unlocked == 1) row.items.insert(row.items.begin(), practice_button_box(r));
    return row;
}

std::vector<rt::Box> band_items(const rt::World& w, const Game& g) {
    const rt::View& v = w.view();
    std::vector<rt::Box> out = {{v.x + menu_layout::back_dx - menu_layout::back_half_size,
                                 v.y + menu_layout::back_dy - menu_layout::back_half_size,
                                 v.x + menu_layout::back_dx + menu_layout::back_half_size,
                                 v.y + menu_layout::back_dy + menu_layout::back_half_size}};
    if (with_rows(g)) {
        out.push_back({v.x + menu_layout::search_left, v.y + menu_layout::band_control_top, v.x + menu_layout::search_right,
                       v.y + menu_layout::band_control_bottom});
        out.push_back({v.x + menu_layout::order_left, v.y + menu_layout::band_control_top, v.x + menu_layout::order_right,
                       v.y + menu_layout::band_control_bottom});
    }
    // The CLASSIC/TIMED toggle at the top, the band's last item: right of the order button (or of
    // back), so the band's other items keep their places.
    out.push_back({v.x + menu_layout::style_left, v.y + menu_layout::style_top, v.x + menu_layout::style_right,
                   v.y + menu_layout::style_bottom});
    return out;
}

double centre_x(const rt::Box& b) { return (b.left + b.right) / 2; }
double centre_y(const rt::Box& b) { return (b.top + b.bottom) / 2; }

void clamp_view(rt::World& w) {
    rt::View& v = w.view();
    const double bottom = w.room().height - v.height;
    v.y = std::max(0.0, std::min(v.y, bottom));
}

// Brings a row wholly onto the display (between the heading and the foot), moving the list as
// little as it can.
void show_row(rt::World& w, const Game& g, const ListRow& row) {
    rt::View& v = w.view();
    if (row.top < v.y + shown_top)
        v.y = row.top - shown_top;
    else if (row.bottom > v.y + foot_y(g))
        v.y = row.bottom - foot_y(g);
    clamp_view(w);
}

// The item of the row nearest across to x (the column the selection came from).
int nearest_item(const ListRow& row, double x) {
    int best = -1;
    double best_d = 1e18;
    for (size_t i = 0; i < row.items.size(); ++i) {
        const double d = std::abs(centre_x(row.items[i]) - x);
        if (d < best_d) best_d = d, best = static_cast<int>(i);
    }
    return best;
}

int item_on(const ListRow& row, int item) {
    if (row.items.empty()) return -1;
    if (item < 0 || item >= static_cast<int>(row.items.size())) return static_cast<int>(row.items.size()) - 1;
    return item;
}

// Removes the last whole character (UTF-8) of the text.
void erase_last(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

// A tap at a room point, as a finger would give it: down in the next frame, up in the one after.
void tap_at(rt::World& w, double room_x, double room_y) {
    const double x = room_x - w.view().x, y = room_y - w.view().y;
    w.post_input({.type = rt::InputEvent::Type::touch_down, .finger = 0, .x = x, .y = y});
    w.post_input({.type = rt::InputEvent::Type::touch_up, .finger = 0, .x = x, .y = y});
}

}  // namespace

SongListKeys::SongListKeys(rt::World& w, Game& g)
    : g_(g),
      back_button_(w.kind_ref("back_button")),
      focus_(w.kind_ref("list_focus")),
      scroller_(w.kind_ref("scrool_obj")),
      menu_(g.names.rooms.menu),
      preview_(g.names.sounds.bg_sound) {}

void SongListKeys::step_preview(rt::World& w) {
    const SongListChoice& c = g_.list_choice;
    if (!c.keys_used || c.in_band || c.row >= row_count(g_)) {
        preview_.step(w, "", {});
        return;
    }
    if (c.row < five) {
        const SongEntry& song = song_table[c.row];
        // A locked song keeps its music to itself.
        const bool locked = song.lock_object[0] != '\0' && g_.state.row(song).unlocked != 1;
        preview_.step(w, locked ? "" : song.key, [&] {
            // The song's music and its charted part, as its room plays them: together.
            const SongNames& names = g_.names.song(song.id);
            ListPreview p{{names.sound}, five_song_preview_seconds(w, names.sound.name())};
            if (names.charted) p.sounds.push_back(names.charted);
            return p;
        });
        return;
    }
    const size_t i = c.row - five;
    preview_.step(w, std::to_string(c.row) + " " + g_.songs().list_row(i).title, [&] { return g_.songs().list_preview(w, i); });
}

void SongListKeys::trace(rt::World& w) {
    SongListChoice& c = g_.list_choice;
    const size_t n = row_count(g_);
    const std::string title = nav_row(w, g_, back_button_, std::min(c.row, n - 1)).title;
    const char* order = list_order_names[static_cast<size_t>(c.order)];
    std::string fields = c.filter + '\n' + order + '\n' + std::to_string(n) + '\n' + title;
    if (fields == c.traced) return;
    c.traced = std::move(fields);
    w.trace().event("list", [&](rt::JsonWriter& j) {
        j.field("filter", std::string_view(c.filter));
        j.field("order", order);
        j.field("rows", static_cast<double>(n));
        j.field("selected", std::string_view(title));
    });
}

void SongListKeys::refresh(rt::World& w, bool search_changed) {
    SongListChoice& c = g_.list_choice;
    if (with_rows(g_)) {
        const std::string before = c.row >= five && c.row < row_count(g_) ? nav_row(w, g_, back_button_, c.row).title : "";
        g_.songs().set_list_view(c.filter, c.order);
        w.set_room_height(g_.names.rooms.list_lagu.id(), g_.songs().list_height());
        const size_t n = row_count(g_);
        // The same song where it now stands, if the list still shows it.
        std::optional<size_t> same;
        for (size_t r = five; r < n && !before.empty() && !same; ++r)
            if (g_.songs().list_row(r - five).title == before) same = r;
        if (search_changed && !c.filter.empty() && n > five && !same) {
            // What the search found is what the player looks for: its first song, at the top.
            c.row = five;
            c.item = -1;
            w.view().y = g_.songs().list_row(0).top - shown_top;
        } else if (c.row >= five) {
            c.row = same.value_or(std::min(c.row, n - 1));
        }
        clamp_view(w);
    }
    c.row = std::min(c.row, row_count(g_) - 1);
    trace(w);
}

void SongListKeys::fit_rows(rt::World& w, bool entering) {
    if (rows_ == rt::no_kind) rows_ = w.find_kind("daftar_impor");
    if (rows_ == rt::no_kind) return;
    const bool rows = with_rows(g_);
    // Entering, the room makes its own rows' object after this one where it was defined with it.
    const bool there = entering ? g_.songs().rows_in_list_room() : w.count(rows_) > 0;
    if (rows && !there) w.create(rows_, 0, 0);
    if (!rows) {
        if (!entering) w.each(rows_, [&](rt::Instance& i) { w.destroy(i); });
        w.set_room_height(g_.names.rooms.list_lagu.id(), menu_layout::list_height);
        clamp_view(w);
    }
}

void SongListKeys::enter(rt::World& w) {
    SongListChoice& c = g_.list_choice;
    c.traced.clear();
    // Songs added or removed since the last visit (where the search runs on its own thread, those
    // of a search that has ended; this visit's own search shows its songs when it ends).
    if (g_.player_songs) {
        g_.songs().look_again(w);
        fit_rows(w, true);
    }
    refresh(w, false);
    if (c.keys_used) {
        if (!c.in_band) show_row(w, g_, nav_row(w, g_, back_button_, c.row));
        if (w.count(focus_) == 0) w.create(focus_, 0, 0);
    }
}

void SongListKeys::select(rt::World& w, size_t row, bool keep_column) {
    SongListChoice& c = g_.list_choice;
    const ListRow from = nav_row(w, g_, back_button_, c.row);
    const int from_item = item_on(from, c.item);
    const double x = from_item >= 0 ? centre_x(from.items[static_cast<size_t>(from_item)]) : menu_layout::song_button_x;
    c.row = row;
    c.in_band = false;
    const ListRow to = nav_row(w, g_, back_button_, row);
    c.item = keep_column ? nearest_item(to, x) : -1;
    show_row(w, g_, to);
}

std::optional<rt::Box> SongListKeys::selected_box(rt::World& w) const {
    const SongListChoice& c = g_.list_choice;
    if (!c.keys_used) return std::nullopt;
    if (c.in_band) {
        const std::vector<rt::Box> band = band_items(w, g_);
        return band[std::min(static_cast<size_t>(c.band_item), band.size() - 1)];
    }
    const ListRow row = nav_row(w, g_, back_button_, c.row);
    const int item = item_on(row, c.item);
    if (item < 0) return rt::Box{menu_layout::row_plate_left, row.top, menu_layout::row_plate_right, row.bottom};
    return row.items[static_cast<size_t>(item)];
}

void SongListKeys::press_band(rt::World& w, size_t item) {
    SongListChoice& c = g_.list_choice;
    const std::vector<rt::Box> band = band_items(w, g_);
    if (item + 1 == band.size()) {
        // The style toggle, pressed as a finger would press it.
        tap_at(w, centre_x(band.back()), centre_y(band.back()));
        return;
    }
    if (item == band_back) {
        w.goto_room(menu_);
    } else if (item == band_search) {
        // The keyboard types into the list at any time; a touch screen's own keyboard comes up.
        w.system().start_text_input();
    } else if (item == band_order) {
        c.order = static_cast<ListOrder>((static_cast<size_t>(c.order) + 1) % list_order_names.size());
        play_sound(w, g_.names.sounds.button_sound);
        refresh(w, false);
    }
}

bool SongListKeys::takes_back_key(const rt::World& w, int key) const {
    if (key != rt::key::backspace && key != rt::key::escape) return false;
    // The back key of a frame that erased the search's last character has done its work too.
    if (back_taken_frame_ == w.frame_number()) return true;
    return !g_.list_choice.filter.empty() && w.room().name == "list_lagu";
}

void SongListKeys::key(rt::World& w, int key) {
    SongListChoice& c = g_.list_choice;
    const size_t n = row_count(g_);
    if (takes_back_key(w, key)) {
        // Backspace takes back a character of the search, Escape the whole search.
        if (key == rt::key::backspace)
            erase_last(c.filter);
        else
            c.filter.clear();
        back_taken_frame_ = w.frame_number();
        refresh(w, true);
        return;
    }
    if (w.key_down(rt::key::ctrl) && key >= 'A' && key <= 'Z') {
        // Ctrl and a letter: the next of the player's songs under that letter.
        const size_t from = c.row >= five ? c.row - five + 1 : 0;
        if (auto r = with_rows(g_) ? g_.songs().row_by_letter(static_cast<char>(key), from) : std::nullopt) {
            c.keys_used = true;
            select(w, five + *r, false);
            if (w.count(focus_) == 0) w.create(focus_, 0, 0);
            trace(w);
        }
        return;
    }
    const bool moves = key == rt::key::up || key == rt::key::down || key == rt::key::left || key == rt::key::right ||
                       key == rt::key::page_up || key == rt::key::page_down || key == rt::key::home ||
                       key == rt::key::end || key == rt::key::enter;
    if (!moves) return;
    if (!c.keys_used) {
        // The first press shows where the selection is; it moves from the next.
        c.keys_used = true;
        if (w.count(focus_) == 0) w.create(focus_, 0, 0);
        if (!c.in_band) show_row(w, g_, nav_row(w, g_, back_button_, c.row));
        return;
    }
    if (c.in_band) {
        const size_t items = band_items(w, g_).size();
        if (key == rt::key::left && c.band_item > 0) --c.band_item;
        if (key == rt::key::right && static_cast<size_t>(c.band_item) + 1 < items) ++c.band_item;
        if (key == rt::key::up || key == rt::key::end) select(w, n - 1, false);
        if (key == rt::key::down || key == rt::key::home) select(w, 0, false);
        if (key == rt::key::enter) press_band(w, static_cast<size_t>(c.band_item));
        trace(w);
        return;
    }
    const ListRow row = nav_row(w, g_, back_button_, c.row);
    const int item = item_on(row, c.item);
    if (key == rt::key::left && item > 0) c.item = item - 1;
    if (key == rt::key::right && item >= 0 && item + 1 < static_cast<int>(row.items.size())) c.item = item + 1;
    // The band at the foot lies past both ends of the rows.
    if (key == rt::key::up) {
        if (c.row == 0)
            c.in_band = true;
        else
            select(w, c.row - 1, true);
    }
    if (key == rt::key::down) {
        if (c.row + 1 >= n)
            c.in_band = true;
        else
            select(w, c.row + 1, true);
    }
    if (key == rt::key::page_up) select(w, c.row > page_rows ? c.row - page_rows : 0, true);
    if (key == rt::key::page_down) select(w, std::min(n - 1, c.row + page_rows), true);
    if (key == rt::key::home) select(w, 0, false);
    if (key == rt::key::end) select(w, n - 1, false);
    if (key == rt::key::enter && item >= 0) {
        show_row(w, g_, row);
        const rt::Box& b = row.items[static_cast<size_t>(item)];
        tap_at(w, centre_x(b), centre_y(b));
    }
    trace(w);
}

void SongListKeys::step(rt::World& w) {
    SongListChoice& c = g_.list_choice;
    if (g_.player_songs && g_.songs().take_in_search(w)) {
        fit_rows(w, false);
        refresh(w, false);
    }
    step_preview(w);
    // Typing searches the player's songs (the five are always there).
    if (!w.typed_text().empty() && with_rows(g_)) {
        for (char ch : w.typed_text())
            if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) c.filter += ch;
        // A search longer than any title is cut, at a whole character.
        if (c.filter.size() > max_filter_bytes) {
            c.filter.resize(max_filter_bytes + 1);
            erase_last(c.filter);
        }
        refresh(w, true);
    }
    if (w.wheel_notches() != 0) {
        w.view().y -= w.wheel_notches() * wheel_notch_px;
        clamp_view(w);
    }
    // The band's search field and order button answer taps (a touch released where it landed).
    const rt::World::Touch& t = w.touch(0);
    if (t.pressed) press_ = {true, t.x, t.y};
    if (t.released && press_.down) {
        press_.down = false;
        const bool still = std::abs(t.x - press_.x) <= 12 && std::abs(t.y - press_.y) <= 12;
        const bool in_band = t.y >= menu_layout::band_control_top && t.y <= menu_layout::band_control_bottom;
        if (still && in_band && with_rows(g_)) {
            if (t.x >= menu_layout::search_left && t.x <= menu_layout::search_right) press_band(w, band_search);
            if (t.x >= menu_layout::order_left && t.x <= menu_layout::order_right) press_band(w, band_order);
        }
    }
}

void SongListKeys::draw(rt::World& w) {
    const std::optional<rt::Box> b = selected_box(w);
    if (!b) return;
    rt::Renderer& d = w.gfx();
    const rt::View& v = w.view();
    const double l = b->left - v.x, t = b->top - v.y, r = b->right - v.x, bo = b->bottom - v.y;
    const double prev_alpha = d.alpha();
    const int prev_colour = d.colour();
    d.set_colour(highlight_colour);
    for (int i = 0; i < 6; ++i) {
        d.set_alpha(i < 3 ? 1.0 : 0.5 / (i - 1));
        d.draw_rectangle(v.x + l - 4 - i, v.y + t - 4 - i, v.x + r + 4 + i, v.y + bo + 4 + i, true);
    }
    d.set_alpha(prev_alpha);
    d.set_colour(prev_colour);
}

std::shared_ptr<SongListKeys> register_list_keys(rt::World& w, Game& g) {
    auto keys = std::make_shared<SongListKeys>(w, g);
    w.define({.name = "list_focus", .depth = highlight_depth, .draw = [keys](rt::Frame& f, rt::Instance&) { keys->draw(f); }});
    return keys;
}

}  // namespace game::menus
