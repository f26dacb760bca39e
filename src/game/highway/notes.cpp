// The fifteen note kinds (normal notes, long-note heads, sustain segments) and the activation
// window object46 that keeps them asleep until the tabs come near.
#include <algorithm>

#include "game/core/depths.hpp"
#include "game/highway/highway.hpp"
#include "game/scoring/hits.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game {

namespace {

// Notes are created hidden and only ever shown: once the window is near, or at once when they
// lie at the very start of the highway. The rule is also applied when a note is created, so a
// note that is woken later is drawn from its first active frame.
void apply_showing_rule(rt::Frame& f, rt::Instance& self, rt::KindId window) {
    if (self.visible) return;
    if (self.x <= show_always_x || f.distance_to_nearest(self, window) < show_distance) self.visible = true;
}

void enter_note_frame(rt::Renderer& d, const rt::Instance& self, double back) {
    d.transform_identity();
    d.transform_add_rotation_z(self.direction);
    d.transform_add_translation(self.x - back, self.y, 0);
}

// A note that the tabs have passed out of reach fades away before the end line takes it, rather
// than sliding on toward the camera, growing: from 16 units ahead of the end line (8 behind the
// tabs) to 3.5, where the line meets it. Only the drawing changes.
double missed_note_alpha(rt::Frame& f, const rt::Instance& self, const rt::KindRef& end_line_kind) {
    constexpr double fade_from = 16, gone_at = 3.5;
    const rt::Instance* end_line = f.first(end_line_kind);
    if (!end_line) return 1;
    return std::clamp((self.x - end_line->x - gone_at) / (fade_from - gone_at), 0.0, 1.0);
}

// A normal note and a long-note head: the same block as a released tab.
void draw_note_block(rt::Frame& f, const rt::Instance& self, const Lane& lane, const rt::KindRef& end_line) {
    rt::Renderer& d = f.gfx();
    const double alpha = missed_note_alpha(f, self, end_line);
    if (alpha <= 0) return;
    enter_note_frame(d, self, 3);
    d.set_colour(rt::colour_white);
    d.set_alpha(alpha);
    d.draw_box(1.5, -2.5, 1.45, 3.5, 2.5, 0, lane.lane_texture, 1, 1);
    d.set_alpha(1);
}

// A sustain segment: a thin strip along the lane, slightly raised at its far end. It leaves the
// drawing colour as it found it.
void draw_sustain(rt::Frame& f, const rt::Instance& self, const Lane& lane, const rt::KindRef& end_line) {
    rt::Renderer& d = f.gfx();
    const int colour = d.colour();
    const double alpha = d.alpha();
    enter_note_frame(d, self, 5);
    d.set_colour(rt::colour_white);
    d.set_alpha(missed_note_alpha(f, self, end_line));
    d.draw_floor(20, lane.sustain_from, 0.45, 0.1, lane.sustain_to, 0, lane.sustain_texture, 1, 1);
    d.set_colour(colour);
    d.set_alpha(alpha);
}

// A normal note lying on its lane's released tab goes away without scoring or counting a miss.
void clear_if_on_released_tab(rt::Frame& f, rt::Instance& self, const Lane& lane) {
    if (f.overlaps_any(self, lane.released)) f.destroy(self);
}

rt::KindDef note_kind(const char* name, const char* mask_sprite, rt::KindId window) {
    return {.name = name,
            .depth = depths::scene,
            .visible = false,
            .mask_sprite = mask_sprite,
            .on_create = [window](rt::Frame& f, rt::Instance& self) { apply_showing_rule(f, self, window); },
            .on_step =
                [window](rt::Frame& f, rt::Instance& self) {
                    self.hspeed = 0;
                    apply_showing_rule(f, self, window);
                }};
}

}  // namespace

void register_notes(rt::World& w, Game& g) {
    const rt::KindId window = w.define(
        {.name = "object46",
         .visible = false,
         .sprite = "spr_window",
         .on_create =
             [](rt::Frame& f, rt::Instance&) {
                 for (const char* kind : note_kinds) f.deactivate_kind(kind);
             },
         // It only ever wakes: a note once woken stays awake after the window has passed it.
         .on_step =
             [](rt::Frame& f, rt::Instance& self) {
                 f.activate_region(self.x + window_region.left, self.y + window_region.top, window_region.width,
                                   window_region.height);
             }});

    const rt::KindRef end_line = w.kind_ref("batas_akhir");
    for (const Lane& lane : lane_table) {
        const Lane* l = &lane;

        rt::KindDef normal = note_kind(lane.normal_note, "spr_note", window);
        normal.groups = {normal_notes_group};
        normal.draw = [l, end_line](rt::Frame& f, rt::Instance& self) { draw_note_block(f, self, *l, end_line); };
        if (lane.clears_while_held) {
            normal.on_key_held = [l](rt::Frame& f, rt::Instance& self, int key) {
                if (key == l->clearing_key) clear_if_on_released_tab(f, self, *l);
            };
        } else {
            normal.on_key_press = [l](rt::Frame& f, rt::Instance& self, int key) {
                if (key == l->clearing_key) clear_if_on_released_tab(f, self, *l);
            };
        }
        w.define(std::move(normal));

        rt::KindDef head = note_kind(lane.long_head, "spr_note", window);
        head.groups = {long_note_heads_group};
        head.draw = [l, end_line](rt::Frame& f, rt::Instance& self) { draw_note_block(f, self, *l, end_line); };
        w.define(std::move(head));

        rt::KindDef sustain = note_kind(lane.sustain, "spr_sustain", window);
        sustain.draw = [l, end_line](rt::Frame& f, rt::Instance& self) { draw_sustain(f, self, *l, end_line); };
        sustain.overlaps = scoring::sustain_overlaps(w, g, lane);
        w.define(std::move(sustain));
    }
}

}  // namespace game
