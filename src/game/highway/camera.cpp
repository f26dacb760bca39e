// The camera obj_player, the floor obj_lantai and the scroll controller diujung_jalan2.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/core/depths.hpp"
#include "game/core/instance_values.hpp"
#include "game/highway/highway.hpp"
#include "game/practice/practice.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game {

namespace {

// The view: 60 degrees high on the portrait display, from just ahead of the eye to well past the
// horizon the floor reaches.
constexpr double field_of_view_deg = 60;
constexpr double display_aspect = 640.0 / 960.0;
constexpr double near_clip = 1;
constexpr double far_clip = 4000;
constexpr double eye_height = 13;  // above the camera's base height z
constexpr double camera_back_step = 2;

void start_3d_mode(rt::Renderer& d) {
    d.start_3d();
    d.set_depth_test(true);
    d.set_lighting(false);
    d.set_culling(false);
    d.set_shading_smooth(true);
    d.set_texture_interpolation(true);
    d.set_alpha_blend(true);
}

void camera_created(Game& g, rt::Frame& f, rt::Instance& self) {
    self.friction = camera_friction;
    start_3d_mode(f.gfx());
    // The chosen camera distance: the settings screen sets at most one, but any set add up.
    const double ccm[] = {g.state.ccm1, g.state.ccm2, g.state.ccm3, g.state.ccm4, g.state.ccm5};
    for (int n = 1; n <= 5; ++n)
        if (ccm[n - 1] == 1) self.x -= n;
    CameraValues v(self);
    v.z = 10;
    v.zdirection = -0.2;
    self.x -= camera_back_step;
}

void camera_draw(rt::Frame& f, rt::Instance& self) {
    rt::Renderer& d = f.gfx();
    const double d_rad = self.direction * std::numbers::pi / 180;
    const CameraValues v(self);
    const double z = v.z;
    d.set_projection_perspective(self.x, self.y, z + eye_height,                               //
                                 self.x + std::cos(d_rad), self.y - std::sin(d_rad),            //
                                 z + v.zdirection + eye_height,                                 //
                                 0, 0, 1, field_of_view_deg, display_aspect, near_clip, far_clip);
    d.set_alpha(1);
    d.set_colour(rt::colour_white);
}

// The far part of the board, ahead of the camera by these distances, gets its lanes' glow laid
// over it, stronger toward the horizon: there the floor's texture shrinks to a dark blur, and the
// lanes' lines lead the eye to where the notes come from. Only a few pixels of the screen, near the
// horizon, so it costs little to draw.
struct FarGlow {
    double from, to, alpha;
};
constexpr FarGlow far_glow[] = {{130, 230, 0.22}, {230, 380, 0.4}, {380, 4000, 0.6}};

void floor_draw(rt::Frame& f, rt::Instance& self, const rt::KindRef& camera_kind, const Spread& spread) {
    rt::Renderer& d = f.gfx();
    // The board travels with the notes: spread out as they are.
    const double room_width = spread.at(f.room().width), start = spread.at(self.x + 12.5);
    d.transform_identity();
    d.draw_floor(start, self.y + 18.5, -1, room_width, self.y - 22.5, 0, floor_texture, f.room().width / 50, 1);
    const rt::Instance* camera = f.first(camera_kind);
    if (!camera) return;
    d.set_blend(rt::Blend::additive);
    for (const FarGlow& g : far_glow) {
        const double x1 = std::max(camera->x + g.from, start), x2 = std::min(camera->x + g.to, room_width);
        if (x2 <= x1) continue;
        d.set_alpha(g.alpha);
        d.draw_floor(x1, self.y - 22.5, 0.02, x2, self.y + 18.5, 0.02, far_lanes_texture, 1, 1);
    }
    d.set_blend(rt::Blend::normal);
    d.set_alpha(1);
}

// Everything the scroll controller drives, in the order it sets their speeds. The flash forms
// are driven too: left to keep their speed, a tab that flashes as the game pauses would run on
// alone for the rest of its flash and stay ahead of the row, and of its notes, for the rest of
// the song. While running this gives them the speed they had anyway.
struct Driven {
    rt::KindRef kind;
    double speed;
    double friction = 0;  // what the kind loses each frame: the camera's friction
};

// The speed to hand out for the play's speed: what is left after friction scales with it, so the
// camera keeps its distance to the tabs when a practice play slows the highway down.
double driven_speed(const Driven& d, double play_speed) {
    if (play_speed == 1) return d.speed;
    return (d.speed - d.friction) * play_speed + d.friction;
}
std::vector<Driven> driven_kinds(rt::World& w) {
    const LaneKindsTable lanes = lane_kinds(w);
    std::vector<Driven> out{{w.kind_ref("obj_player"), camera_speed, camera_friction}};
    for (const LaneKinds& lane : lanes) out.push_back({lane.released, travel_speed});
    out.push_back({w.kind_ref("object46"), travel_speed});
    for (const LaneKinds& lane : lanes) out.push_back({lane.pressed, travel_speed});
    for (const LaneKinds& lane : lanes) out.push_back({lane.flash, travel_speed});
    out.push_back({w.kind_ref("batas_akhir"), travel_speed});
    return out;
}

}  // namespace

void register_camera_and_floor(rt::World& w, Game& g) {
    w.define({.name = "obj_player",
              .depth = depths::camera,
              .on_create = [&g](rt::Frame& f, rt::Instance& self) { camera_created(g, f, self); },
              .draw = camera_draw});

    w.define({.name = "obj_lantai",
              .depth = depths::floor,
              .on_step = [](rt::Frame&, rt::Instance& self) { self.hspeed = 0; },
              .draw = [camera = w.kind_ref("obj_player"), window = w.kind_ref("object46"), &g](rt::Frame& f,
                                                                                                  rt::Instance& self) {
                  floor_draw(f, self, camera, highway_spread(f, g, window));
              }});

    // Speeds are set again every frame, so a tab that changes form keeps moving without a gap and
    // a pause stops everything on the next step, with nothing to catch up afterwards.
    w.define({.name = "diujung_jalan2",
              .visible = false,
              .on_step =
                  [&g, driven = driven_kinds(w)](rt::Frame& f, rt::Instance&) {
                      const bool paused = g.state.jalan == 1;
                      if (!paused && g.state.jalan != 0) return;
                      for (const Driven& d : driven) {
                          const double speed = paused ? 0 : driven_speed(d, practice::speed(g));
                          f.each(d.kind, [speed](rt::Instance& inst) { inst.hspeed = speed; });
                      }
                  }});
}

}  // namespace game
