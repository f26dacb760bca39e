// What a hit shows: the fire walls in the scene (obj_fire2, and obj_fire for the recording
// mode's test lane), and each lane's colour burst and falling sparks over the screen.
#include "game/core/depths.hpp"
#include "game/core/instance_values.hpp"
#include "game/scoring/scoring.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::scoring {

namespace {

constexpr int lifetime_timer = 0;
constexpr int fire_texture = 11;
constexpr double fire_speed = 2;  // the tabs' travel: a fire keeps its place behind its tab
constexpr double fire_base_z = 2.15;
constexpr double fire_half_width = 2.5;
constexpr double hit_fire_height = 10;
constexpr int hit_fire_frames = 11;
constexpr double test_fire_growth = 7;
constexpr int test_fire_frames = 3;

constexpr int burst_frames = 3;
constexpr double sparks_first_row = 335;
constexpr double sparks_fall_px = 5;
constexpr int sparks_frames = 15;

// A wall across the highway at the fire's x, added onto what lies behind it.
void draw_fire(rt::Frame& f, const rt::Instance& self) {
    rt::Renderer& d = f.gfx();
    d.transform_identity();
    d.set_blend(rt::Blend::additive);
    d.set_colour(rt::colour_white);
    d.set_alpha(1);
    const double h = FireValues(self).h;
    d.draw_wall(self.x, self.y - fire_half_width, fire_base_z, self.x, self.y + fire_half_width, fire_base_z + h,
                fire_texture, 1, 1);
    d.set_blend(rt::Blend::normal);
}

rt::Handler lives_for(int frames) {
    return [frames](rt::Frame&, rt::Instance& self) { self.set_timer(lifetime_timer, frames); };
}

void destroy_when_done(rt::Frame& f, rt::Instance& self, int n) {
    if (n == lifetime_timer) f.destroy(self);
}

// The camera distance flags, each tested by itself: the settings keep at most one of them set,
// and should several be set the burst shows at each of their points.
void draw_burst(rt::Frame& f, const Game& g, const LaneEffects& fx, const rt::SpriteRef& sprite) {
    const GameState& s = g.state;
    const double flags[] = {s.ccm1, s.ccm2, s.ccm3, s.ccm4, s.ccm5};
    rt::Renderer& d = f.gfx();
    begin_overlay(d);
    bool any = false;
    for (size_t n = 1; n <= 5; ++n) {
        if (flags[n - 1] != 1) continue;
        any = true;
        d.draw_sprite(sprite, 0, fx.burst_at[n].x, fx.burst_at[n].y);
    }
    if (!any) d.draw_sprite(sprite, 0, fx.burst_at[0].x, fx.burst_at[0].y);
    end_overlay(d);
}

}  // namespace

void begin_overlay(rt::Renderer& d) {
    d.set_projection_ortho(0, 0, 640, 480);
    d.set_depth_test(false);
}

void end_overlay(rt::Renderer& d) { d.set_depth_test(true); }

void register_effects(rt::World& w, Game& g) {
    w.define({.name = "obj_fire2",
              .depth = depths::scene,
              // Its height is a step from none to full, not a growth to carry on.
              .on_create =
                  [](rt::Frame&, rt::Instance& self) {
                      FireValues(self).h = 0;
                      self.set_timer(lifetime_timer, hit_fire_frames);
                  },
              .on_timer = destroy_when_done,
              // Its own speed, not the scroll controller's: a fire goes on moving through a pause.
              .on_step =
                  [](rt::Frame&, rt::Instance& self) {
                      self.hspeed = fire_speed;
                      FireValues(self).h = hit_fire_height;
                  },
              .draw = draw_fire});

    w.define({.name = "obj_fire",
              .depth = depths::scene,
              .smooth_values = {values::h},
              .on_create =
                  [](rt::Frame&, rt::Instance& self) {
                      FireValues(self).h = 0;
                      self.set_timer(lifetime_timer, test_fire_frames);
                  },
              .on_timer = destroy_when_done,
              .on_step =
                  [](rt::Frame&, rt::Instance& self) {
                      self.hspeed = fire_speed;
                      FireValues(self).h += test_fire_growth;
                  },
              .draw = draw_fire});

    for (const LaneEffects& lane : lane_effects) {
        const LaneEffects* fx = &lane;
        const rt::SpriteRef burst = w.sprite_ref(lane.burst_sprite), sparks = w.sprite_ref(lane.sparks_sprite);
        // The burst and the sparks stand where the lane shows on screen, wherever they are created.
        w.define({.name = lane.burst,
                  .depth = depths::overlay,
                  .on_create = lives_for(burst_frames),
                  .on_timer = destroy_when_done,
                  .draw = [&g, fx, burst](rt::Frame& f, rt::Instance&) { draw_burst(f, g, *fx, burst); }});
        w.define({.name = lane.sparks,
                  .depth = depths::overlay,
                  .smooth_values = {values::row_y},
                  .on_create =
                      [](rt::Frame&, rt::Instance& self) {
                          SparkValues(self).row_y = sparks_first_row;
                          self.set_timer(lifetime_timer, sparks_frames);
                      },
                  .on_timer = destroy_when_done,
                  .on_step = [](rt::Frame&, rt::Instance& self) { SparkValues(self).row_y += sparks_fall_px; },
                  .draw =
                      [fx, sparks](rt::Frame& f, rt::Instance& self) {
                          rt::Renderer& d = f.gfx();
                          begin_overlay(d);
                          d.draw_sprite(sparks, 0, fx->sparks_column, SparkValues(self).row_y);
                          end_overlay(d);
                      }});
    }
}

}  // namespace game::scoring
