// The menus subsystem's families of kinds, and the screen places of its rooms.
#pragma once
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "game/core/game.hpp"
#include "game/core/song_table.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::menus {

class SongListKeys;

// tombol_menu, object84 and the on-screen back button shared by the screens around the menu.
void register_navigation(rt::World& w, Game& g, const std::shared_ptr<SongListKeys>& keys);
// obj_mulai, object96, obj_exit, obj_cd, draw_back, loop_sound and the menu's title.
void register_main_menu(rt::World& w, Game& g);
// The song buttons, their locks, the list's texts, backdrop and scroller.
void register_song_list(rt::World& w, Game& g, const std::shared_ptr<SongListKeys>& keys);
// The best-score and unlock readers, and the bare best-score board draw_score.
void register_saved_scores(rt::World& w, Game& g, const std::shared_ptr<SongListKeys>& keys);
// The empty and the filled stars beside each song.
void register_stars(rt::World& w, Game& g);

// What the best-score and unlock readers do on creation, for one song.
void read_best_score(rt::World& w, GameState& s, const SongEntry& song);
void read_unlock(rt::World& w, GameState& s, const SongEntry& song);
// Every song's best score and unlock flag, as the menu's readers leave them: for a start straight
// into a room, where those readers are not on the way.
void read_saved_scores(rt::World& w, GameState& s);

// How much of the song-list row holding room point y still shows, 0 to 1: a row fades out as it
// scrolls up under the list's heading.
double row_visibility(const rt::World& w, double room_y);
// The same for a row whose card's top is at room y `card_top`.
double card_visibility(const rt::World& w, double card_top);
// A row's light card, from room y `top` to `bottom` across the list, at `alpha` (its visibility).
// Once the whole row shows it is opaque: add it with `add_opaque_card`, and the list's backdrop
// is drawn around it instead of beneath.
// Its fill stops at room y `cut` where the rows end above the list's foot (see `list_rows_end`).
void draw_row_card(rt::Renderer& d, double top, double bottom, double alpha,
                   double cut = std::numeric_limits<double>::infinity());
void add_opaque_card(const rt::World& w, double top, double bottom, std::vector<std::pair<double, double>>& cards);
// A best that could not be stored on the way to the list is told until the next one is, fixed on
// the display beside the back button (`notice` empty: nothing).
// `first_line_y`: the display y of its first line, where the band holds other things.
void draw_list_store_notice(rt::Renderer& d, const Names& n, const rt::View& v, const std::string& notice, double first_line_y = -1);
// The part of the list's backdrop (still on the display) over room x0..x1, y0..y1.
void draw_list_backdrop(rt::Renderer& d, const Names& n, const rt::View& v, double x0, double x1, double y0, double y1);
// The level tabs of one of the five songs' rows, left to right, in room pixels.
std::vector<rt::Box> level_tab_boxes(size_t row);
// Its PRACTICE button, above its PLAY button; first of what the keys walk along the row.
rt::Box practice_button_box(size_t row);
// Draws the sprite at the instance as much as its row shows.
rt::Handler draw_in_row(const rt::SpriteRef& sprite);

// How many filled stars a best score earns on one of the five playable songs (index in song_table),
// at its default level.
int stars_for(size_t song_index, double best_score);
// The filled stars a song's row shows: its best at the level chosen, against that level's bounds.
int shown_stars(rt::World& w, Game& g, size_t row);
// Lays a row's filled stars afresh (a level was chosen).
void lay_filled_stars(rt::Frame& f, Game& g, size_t row);

}  // namespace game::menus
