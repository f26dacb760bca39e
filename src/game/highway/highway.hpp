// The highway's families of kinds, each registered from its own file.
#pragma once
#include "game/core/game.hpp"
#include "game/highway/lanes.hpp"

namespace game {

void register_camera_and_floor(rt::World& w, Game& g);  // obj_player, obj_lantai, diujung_jalan2
void register_tabs(rt::World& w, Game& g);              // the tab forms and control_tombol
void register_notes(rt::World& w, Game& g);             // the fifteen note kinds and object46
void register_autoplay(rt::World& w, Game& g);          // autoplay_player

// Where the things lying along the highway (notes, long notes, the board) are drawn: their places
// spread out from the row of tabs by the note speed over the speed the highway really travels.
// Nothing moves: a note is drawn on its tab exactly when it stands there, so only how far apart
// notes look changes, never when they are judged. CLASSIC draws them where they are.
struct Spread {
    double factor = 1;
    double tabs_x = 0;  // the row of tabs as it is drawn now
    double at(double x) const { return factor == 1 ? x : tabs_x + (x - tabs_x) * factor; }
    // A length drawn along the highway from `from`, `length` long, as seen from `from`'s drawn place.
    double local(double offset, double from_offset) const {
        return factor == 1 ? offset : (offset - from_offset) * factor + from_offset;
    }
};
// The spread of the song being drawn; `window` is the activation window's kind (object46), which
// runs a fixed lead ahead of the tabs.
Spread highway_spread(rt::Frame& f, const Game& g, const rt::KindRef& window);

// The lane whose key (or clearing key) this is; null when none.
const Lane* lane_of_key(int key);
const Lane* lane_of_clearing_key(int key);

}  // namespace game
