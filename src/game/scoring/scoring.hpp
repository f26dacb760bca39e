// The scoring subsystem's families of kinds, and the per-lane effects a hit shows.
#pragma once
#include <array>

#include "game/core/game.hpp"

namespace game::scoring {

void register_hits(rt::World& w, Game& g);        // batas_akhir and the judgement words
void register_effects(rt::World& w, Game& g);     // fires, colour bursts, sparks
void register_milestones(rt::World& w, Game& g);  // buat_combo20, banners, bonus labels
void register_hud(rt::World& w, Game& g);         // score and counter displays, pictures

constexpr double points_per_note = 70;
constexpr double full_gain = 1;
constexpr double miss_gain = 0.1;

struct ScreenPoint {
    double x, y;
};

// What a hit in each lane shows, in lane_table order (green to orange).
struct LaneEffects {
    const char* burst;
    const char* burst_sprite;
    // Where the burst stands for each camera distance 0 to 5: the camera's step back moves the
    // lanes up the screen and toward its middle.
    std::array<ScreenPoint, 6> burst_at;
    const char* sparks;
    const char* sparks_sprite;
    double sparks_column;
    // The hit fire stands 5 units behind the tab, shifted across the highway by this much.
    double fire_offset;
};

// clang-format off
inline constexpr std::array<LaneEffects, 5> lane_effects = {{
    {"hijau_warna",  "sprite51", {{{78, 320},  {83, 314},  {84, 309},  {87, 304},  {90, 299},  {95, 294}}},
     "serbuk_hijau",  "sprite33", 70,  2},
    {"merah_warna",  "sprite53", {{{175, 320}, {177, 314}, {180, 309}, {181, 304}, {182, 299}, {183, 294}}},
     "serbuk_merah",  "sprite34", 165, 1},
    {"kuning_warna", "sprite52", {{{270, 320}, {270, 314}, {270, 309}, {270, 304}, {270, 299}, {270, 294}}},
     "serbuk_kuning", "sprite35", 255, 0},
    {"biru_warna",   "sprite50", {{{368, 320}, {365, 314}, {363, 309}, {362, 304}, {361, 299}, {360, 294}}},
     "serbuk_biru",   "sprite36", 355, -0.5},
    {"orange_warna", "sprite54", {{{464, 320}, {460, 314}, {458, 309}, {453, 304}, {449, 299}, {448, 294}}},
     "serbuk_orange", "sprite37", 450, -1.5},
}};
// clang-format on

constexpr double fire_back_px = 5;

// Screen overlays draw in the 640 x 480 space stretched over the display, without the depth
// buffer, and leave it on for whatever draws next.
void begin_overlay(rt::Renderer& d);
void end_overlay(rt::Renderer& d);

}  // namespace game::scoring
