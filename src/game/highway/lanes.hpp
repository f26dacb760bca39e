// The five lanes of the highway, and the collision shapes that decide what a tab can hit.
#pragma once
#include <array>

#include "runtime/engine/kind.hpp"
#include "runtime/keys.hpp"

namespace game {

struct Lane {
    const char* colour;       // English colour word of the tab and note names
    const char* word;         // the lane's own word (hijau, merah, ...)
    int key;                  // the lane key; the touch region sends the same code
    const char* region;       // name of the lane's touch region
    const char* released;     // tab forms
    const char* pressed;
    const char* flash;
    const char* normal_note;  // note kinds
    const char* long_head;
    const char* sustain;
    int lane_texture;         // the released tab: a ring fret of the lane's colour
    int sustain_texture;
    double sustain_from, sustain_to;  // the sustain strip across the lane, relative to its y
    int clearing_key;
    bool clears_while_held;   // true: every frame the key is down; false: once, on the press
    // The released tab's coloured block across the lane (green and red are a touch narrower).
    double released_top, released_bottom;
    // The notes' gem, unlike the tab's ring so that a note just above its tab never reads as a
    // second tab; and the pressed tab's lit fret.
    int gem_texture, lit_texture;
};

// Screen order, left to right.
// clang-format off
inline constexpr std::array<Lane, 5> lane_table = {{
    {"green",  "hijau",  rt::key::A, "hijau",   "obj_tab_green",  "obj_tab_green2",  "obj_tab_green3",
     "obj_green",  "hijau_panjang",  "garis_hijau",  8, 9, -0.3, 0.6, rt::key::Q, true,  -2.4, 2.45, 16, 21},
    {"red",    "merah",  rt::key::S, "merahhh", "obj_tab_red",    "obj_tab_red2",    "obj_tab_red3",
     "obj_red",    "merah_panjang",  "garis_merah",  6, 7, -0.3, 0.5, rt::key::W, true,  -2.4, 2.5, 17, 22},
    {"yellow", "kuning", rt::key::D, "kuning",  "obj_tab_yellow", "obj_tab_yellow2", "obj_tab_yellow3",
     "obj_yellow", "kuning_panjang", "garis_kuning", 4, 5, -0.4, 0.4, rt::key::E, false, -2.5, 2.5, 18, 23},
    {"blue",   "biru",   rt::key::F, "biru",    "obj_tab_blue",   "obj_tab_blue2",   "obj_tab_blue3",
     "obj_blue",   "biru_panjang",   "garis_biru",   2, 3, -0.6, 0.2, rt::key::R, false, -2.5, 2.5, 19, 24},
    {"orange", "orange", rt::key::G, "oranye",  "obj_tab_orange", "obj_tab_orange2", "obj_tab_orange3",
     "obj_orange", "orange_panjang", "garis_orange", 0, 1, -0.6, 0.2, rt::key::T, false, -2.5, 2.5, 20, 25},
}};
// clang-format on

// The tab base shared by every lane, and the fret-board floor.
constexpr int tab_base_texture = 10;
constexpr int floor_texture = 14;
// A white glowing band, tinted with the lane's colour: the long notes' ribbon.
constexpr int ribbon_texture = 15;
// The five lanes' glow laid over the far part of the board, where the floor fades to a blur.
constexpr int far_lanes_texture = 26;

// The open note: no fret, so it lies across all five lanes and any lane's press takes it. Its
// kinds stand on the middle lane's line; their boxes reach over every lane.
struct OpenNote {
    const char* normal_note;
    const char* long_head;
    const char* sustain;
    int gem_texture, sustain_texture;
    // The bar across the lanes, relative to the middle lane's line.
    double across_from, across_to;
};
inline constexpr OpenNote open_note = {"obj_open", "open_panjang", "garis_open", 30, 31, -13.6, 13.6};
constexpr size_t middle_lane = 2;

// The note kinds (normal notes, long-note heads, sustains, each in lane order; then the open
// note's three), as the loaders and loading controllers put them to sleep.
inline constexpr std::array<const char*, 3 * lane_table.size() + 3> note_kinds = [] {
    std::array<const char*, 3 * lane_table.size() + 3> out{};
    for (size_t i = 0; i < lane_table.size(); ++i) {
        out[i] = lane_table[i].normal_note;
        out[lane_table.size() + i] = lane_table[i].long_head;
        out[2 * lane_table.size() + i] = lane_table[i].sustain;
    }
    out[3 * lane_table.size()] = open_note.normal_note;
    out[3 * lane_table.size() + 1] = open_note.long_head;
    out[3 * lane_table.size() + 2] = open_note.sustain;
    return out;
}();

constexpr const char* normal_notes_group = "normal_notes";
constexpr const char* long_note_heads_group = "long_note_heads";

// The collision shapes of notes, segments, tabs and the window come from their sprites in the
// data's manifest (spr_note, spr_sustain, spr_tab, spr_window; see art.hpp for why they are the
// size they are): a tab and a note overlap while the tab stands within 8 units of the note.
struct Region {
    double left, top, width, height;  // relative to the window's position
};
constexpr Region window_region{-500, -1000, 580, 2000};
// A note within this box distance of the window, or at most at this x, is shown.
constexpr double show_distance = 70;
constexpr double show_always_x = 200;

// Each lane's kinds as the handlers hold them, taken while the kinds are registered.
struct LaneKinds {
    rt::KindRef released, pressed, flash, normal_note, long_head, sustain;
};
using LaneKindsTable = std::array<LaneKinds, lane_table.size()>;
LaneKindsTable lane_kinds(rt::World& w);
// The open note's kinds (its tab fields stay empty).
LaneKinds open_note_kinds(rt::World& w);
// The note kinds, in note_kinds' order.
std::array<rt::KindRef, note_kinds.size()> note_kind_refs(rt::World& w);
// The two groups a pressed tab and the end line meet.
struct NoteGroups {
    rt::GroupRef normal_notes, long_note_heads;
};
NoteGroups note_groups(rt::World& w);

// Speeds the scroll controller hands out while the song runs; the camera's friction takes the
// extra 0.2 back every frame.
constexpr double travel_speed = 2;
constexpr double camera_speed = 2.2;
constexpr double camera_friction = 0.2;

}  // namespace game
