// The three forms of each lane's tab (released, pressed, flash) and the lane input controller
// control_tombol that turns key presses into changes of form.
#include "game/core/depths.hpp"
#include "game/highway/highway.hpp"
#include "game/scoring/hits.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/platform/platform.hpp"

namespace game {

namespace {

constexpr int empty_release_haptic = 3;

// A tab's boxes are given in a frame whose origin is 3 units behind the tab, turned with the
// tab's direction of motion.
void enter_tab_frame(rt::Renderer& d, const rt::Instance& self) {
    d.transform_identity();
    d.transform_add_rotation_z(self.direction);
    d.transform_add_translation(self.x - 3, self.y, 0);
}

void plain_box(rt::Renderer& d, double x1, double y1, double z1, double x2, double y2, double z2, int texture) {
    d.set_colour(rt::colour_white);
    d.set_alpha(1);
    d.draw_box(x1, y1, z1, x2, y2, z2, texture, 1, 1);
}

// A coloured block as tall as a note on a low base bar that shows behind it.
void draw_released_tab(rt::Frame& f, const rt::Instance& self, const Lane& lane) {
    rt::Renderer& d = f.gfx();
    enter_tab_frame(d, self);
    plain_box(d, 1.5, lane.released_top, 1.45, 3.5, lane.released_bottom, 0, lane.lane_texture);
    plain_box(d, 1.2, -2.7, 0.45, 1.9, 2.7, 0, tab_base_texture);
}

// Pressed down flat: the base, covered by a longer and wider plate, the fret lit up.
void draw_pressed_tab(rt::Frame& f, const rt::Instance& self, const Lane& lane) {
    rt::Renderer& d = f.gfx();
    enter_tab_frame(d, self);
    plain_box(d, 1.5, -2.5, 0.45, 3.5, 2.5, 0, tab_base_texture);
    plain_box(d, 1.2, -2.7, 0.45, 4.2, 2.7, 0, lane.lit_texture);
}

void lane_pressed(rt::Frame& f, const LaneKinds& lane) {
    f.each(lane.released, [&](rt::Instance& tab) { f.change_kind(tab, lane.pressed, rt::World::Change::quiet); });
}

// Letting go over nothing of the lane's own kinds vibrates, when vibration is on. A sustain
// segment under the tab does not count: it is not something the player can miss by letting go.
void lane_released(rt::Frame& f, Game& g, const LaneKinds& lane) {
    f.each(lane.pressed, [&](rt::Instance& tab) {
        if (g.state.getar == 1 && !f.overlaps_any(tab, lane.normal_note) && !f.overlaps_any(tab, lane.long_head))
            f.haptics().play(empty_release_haptic);
        f.change_kind(tab, lane.released, rt::World::Change::quiet);
    });
}

// Strict mode: a press still open from an earlier frame met no note in its own frame's overlap
// stage, so it breaks the combo and counts in the results' figures (the miss counter is the
// end line's alone).
void settle_presses(rt::Frame& f, Game& g) {
    for (long& pressed_at : g.figures.open_press) {
        if (pressed_at == RunFigures::no_press || pressed_at >= f.frame_number()) continue;
        pressed_at = RunFigures::no_press;
        g.figures.empty_presses += 1;
        g.state.combo = 0;
    }
}

}  // namespace

const Lane* lane_of_key(int key) {
    for (const Lane& lane : lane_table)
        if (lane.key == key) return &lane;
    return nullptr;
}

const Lane* lane_of_clearing_key(int key) {
    for (const Lane& lane : lane_table)
        if (lane.clearing_key == key) return &lane;
    return nullptr;
}

void register_tabs(rt::World& w, Game& g) {
    const LaneKindsTable kinds = lane_kinds(w);
    for (const Lane& lane : lane_table) {
        const Lane* l = &lane;
        const rt::KindRef released = kinds[static_cast<size_t>(l - lane_table.data())].released;
        w.define({.name = lane.released,
                  .depth = depths::scene,
                  .mask_sprite = "spr_tab",
                  .draw = [l](rt::Frame& f, rt::Instance& self) { draw_released_tab(f, self, *l); }});
        w.define({.name = lane.pressed,
                  .depth = depths::scene,
                  .mask_sprite = "spr_tab",
                  .overlaps = scoring::pressed_tab_overlaps(w, g, lane),
                  .draw = [l](rt::Frame& f, rt::Instance& self) { draw_pressed_tab(f, self, *l); }});
        // The flash is the flash sprite's animation run once; the tab looks pressed meanwhile.
        w.define({.name = lane.flash,
                  .depth = depths::scene,
                  .sprite = "spr_tab_flash",
                  .mask_sprite = "spr_tab",
                  .image_speed = 1,
                  .on_animation_end =
                      [released](rt::Frame& f, rt::Instance& self) {
                          f.change_kind(self, released, rt::World::Change::quiet);
                      },
                  .draw = [l](rt::Frame& f, rt::Instance& self) { draw_pressed_tab(f, self, *l); }});
    }

    w.define({.name = "control_tombol",
              .visible = false,
              .on_step = [&g](rt::Frame& f, rt::Instance&) { settle_presses(f, g); },
              .on_key_press =
                  [&g, kinds](rt::Frame& f, rt::Instance&, int key) {
                      const Lane* lane = lane_of_key(key);
                      if (!lane) return;
                      const auto index = static_cast<size_t>(lane - lane_table.data());
                      if (g.figures.strict) {
                          settle_presses(f, g);
                          g.figures.open_press[index] = f.frame_number();
                      }
                      lane_pressed(f, kinds[index]);
                  },
              .on_key_release =
                  [&g, kinds](rt::Frame& f, rt::Instance&, int key) {
                      if (const Lane* lane = lane_of_key(key))
                          lane_released(f, g, kinds[static_cast<size_t>(lane - lane_table.data())]);
                  }});
}

}  // namespace game
