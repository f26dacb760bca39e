// Drawing depths: higher draws first. The camera sets the 3D projection before anything of the
// scene draws, and every screen overlay draws after the whole 3D scene.
#pragma once

namespace depths {
constexpr double camera = 1000000;
constexpr double floor = 1000;
constexpr double scene = 0;          // tabs, notes, fires: the depth buffer sorts them
constexpr double overlay_back = -1000;   // full-screen pictures behind overlay texts
constexpr double overlay = -2000;        // HUD, effects, words
constexpr double overlay_front = -3000;  // loading screen and pause menu over everything
constexpr double ads = -10000;           // advertisements over the whole game
}  // namespace depths
