// The highway's families of kinds, each registered from its own file.
#pragma once
#include "game/core/game.hpp"
#include "game/highway/lanes.hpp"

namespace game {

void register_camera_and_floor(rt::World& w, Game& g);  // obj_player, obj_lantai, diujung_jalan2
void register_tabs(rt::World& w, Game& g);              // the tab forms and control_tombol
void register_notes(rt::World& w, Game& g);             // the fifteen note kinds and object46
void register_autoplay(rt::World& w, Game& g);          // autoplay_player

// The lane whose key (or clearing key) this is; null when none.
const Lane* lane_of_key(int key);
const Lane* lane_of_clearing_key(int key);

}  // namespace game
