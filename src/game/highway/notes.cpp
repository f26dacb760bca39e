// The note kinds (each lane's normal notes, long-note heads and sustain segments, and the open
// note's) and the activation window object46 that keeps them asleep until the tabs come near.
#include <algorithm>
#include <memory>
#include <vector>

#include "game/core/depths.hpp"
#include "game/core/layout.hpp"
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

void enter_note_frame(rt::Renderer& d, const rt::Instance& self, double drawn_x, double back) {
    d.transform_identity();
    d.transform_add_rotation_z(self.direction);
    d.transform_add_translation(drawn_x - back, self.y, 0);
}

// A note that the tabs have passed out of reach fades away before the end line takes it, rather
// than sliding on toward the camera, growing: from 16 units ahead of the end line (8 behind the
// tabs) to 3.5, where the line meets it. Only the drawing changes.
// With notes spread out, a note fades by where it is drawn, so that it is gone before it could
// reach the camera.
double missed_note_alpha(rt::Frame& f, double drawn_x, const rt::KindRef& end_line_kind) {
    constexpr double fade_from = 16, gone_at = 3.5;
    const rt::Instance* end_line = f.first(end_line_kind);
    if (!end_line) return 1;
    const double left = std::clamp((drawn_x - end_line->x - gone_at) / (fade_from - gone_at), 0.0, 1.0);
    return left * left;
}

// The lanes' neon colours, as the art paints them (green to orange).
int lane_glow_colour(const Lane& lane) {
    static constexpr int rgb[] = {0x2ee86a, 0xff3b4f, 0xffd92e, 0x2f8dff, 0xff8a1f};
    const int c = rgb[&lane - lane_table.data()];
    return rt::colour_rgb((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff);
}

// The tabs stand this far ahead of the end line.
constexpr double tabs_ahead_of_end_line = 24;

// How much larger a note is drawn the further it lies ahead of the tabs: not at all within reach
// of them (where its block is what a tab meets), growing toward the horizon, where a note of its
// true size would be a few pixels for most of the three seconds it can be seen.
double far_growth(double ahead_of_tabs) {
    constexpr double from = 40, full_at = 360;
    const double k = std::clamp((ahead_of_tabs - from) / (full_at - from), 0.0, 1.0);
    return k * k * (3 - 2 * k);
}

// A normal note and a long-note head: a gem on the block a released tab stands on. Far ahead it is
// drawn taller and longer (never wider than its lane) about the same spot; once the tabs have
// passed it, it sinks into the board as it fades.
void draw_note_block(rt::Frame& f, const rt::Instance& self, const Lane& lane, const rt::KindRef& end_line,
                     const Spread& spread) {
    rt::Renderer& d = f.gfx();
    const double x = spread.at(self.x);
    const double alpha = missed_note_alpha(f, x, end_line);
    if (alpha <= 0) return;
    const rt::Instance* line = f.first(end_line);
    const double grow = line ? far_growth(x - line->x - tabs_ahead_of_end_line) : 0;
    const double along = 1 + 2.0 * grow, up = 1 + 2.2 * grow, across = 1 + 0.08 * grow;
    const double sink = (1 - alpha) * 3.0;
    enter_note_frame(d, self, x, 3);
    d.set_colour(rt::colour_white);
    d.set_alpha(alpha);
    d.draw_box(2.5 - along, -2.5 * across, 1.45 * up - sink, 2.5 + along, 2.5 * across, -sink, lane.gem_texture, 1, 1);
    d.set_alpha(1);
}

// Where a lane's long note stands against its tab in this drawing: the chain of sustain segments
// that reaches the tab (each within a segment's reach of the next), and whether the lane is held.
struct RibbonState {
    long frame = -1;
    double tab_x = 0;
    bool held = false;
    bool reaches_tab = false;
    double chain_end_x = 0;
};
constexpr double segment_reach = 25;  // segments are laid 10 apart; a gap wider than this ends a note
constexpr double segment_back = 5;    // a segment's strip is drawn from this far behind its place

const RibbonState& ribbon_state(rt::Frame& f, const LaneKinds& lane, RibbonState& cache) {
    const rt::Instance* tab = f.first(lane.released);
    if (!tab) tab = f.first(lane.pressed);
    if (!tab) tab = f.first(lane.flash);
    const double tab_x = tab ? tab->x : 0;
    if (cache.frame == f.frame_number() && cache.tab_x == tab_x) return cache;
    cache = {.frame = f.frame_number(), .tab_x = tab_x, .held = f.first(lane.pressed) != nullptr};
    if (!tab) return cache;
    std::vector<double> xs;
    f.each(lane.sustain, [&](rt::Instance& s) { xs.push_back(s.x); });
    std::sort(xs.begin(), xs.end());
    double at = tab_x;
    for (double x : xs) {
        if (x < tab_x - segment_reach) continue;  // passed: the end line takes it
        if (x - at > segment_reach) break;
        at = std::max(at, x);
        cache.reaches_tab = true;
    }
    cache.chain_end_x = at;
    return cache;
}

// The long note's ribbon: a wide glowing band of the lane's colour under the strip, brighter while
// the tab holds it, dim once it has been let go with the note still passing the tab.
void draw_ribbon(rt::Frame& f, const rt::Instance& self, const Lane& lane, const LaneKinds& kinds, double alpha,
                 RibbonState& cache, const Spread& spread) {
    const RibbonState& s = ribbon_state(f, kinds, cache);
    const bool at_tab = s.reaches_tab && self.x <= s.chain_end_x;
    double strength = 0.6;
    int colour = lane_glow_colour(lane);
    if (at_tab && s.held) {
        strength = 1;
    } else if (at_tab) {
        strength = 0.2;
        colour = rt::make_colour(150, 150, 170);
    }
    rt::Renderer& d = f.gfx();
    const double mid = (lane.sustain_from + lane.sustain_to) / 2;
    d.set_blend(rt::Blend::additive);
    d.set_colour(colour);
    d.set_alpha(strength * alpha);
    d.draw_floor(spread.local(20, segment_back), mid - 2.6, 0.05, spread.local(0.1, segment_back), mid + 2.6, 0.05,
                 ribbon_texture, 1, 1);
    d.set_blend(rt::Blend::normal);
}

// A sustain segment: a thin strip along the lane, slightly raised at its far end, over its ribbon.
// It leaves the drawing colour as it found it. Spread out, its strip is as much longer as the
// segments are further apart, so that a long note stays whole.
void draw_sustain(rt::Frame& f, const rt::Instance& self, const Lane& lane, const LaneKinds& kinds,
                  const rt::KindRef& end_line, RibbonState& ribbon, const Spread& spread) {
    rt::Renderer& d = f.gfx();
    const int colour = d.colour();
    const double alpha = d.alpha();
    const double x = spread.at(self.x);
    const double fade = missed_note_alpha(f, x, end_line);
    enter_note_frame(d, self, x, segment_back);
    draw_ribbon(f, self, lane, kinds, fade, ribbon, spread);
    d.set_colour(rt::colour_white);
    d.set_alpha(fade);
    d.draw_floor(spread.local(20, segment_back), lane.sustain_from, 0.45, spread.local(0.1, segment_back),
                 lane.sustain_to, 0, lane.sustain_texture, 1, 1);
    d.set_colour(colour);
    d.set_alpha(alpha);
}


// The open note and its head: a low bar across the five lanes, growing only along the highway and
// up far ahead (it is as wide as the board already), sinking as it fades like the lanes' gems.
void draw_open_block(rt::Frame& f, const rt::Instance& self, const rt::KindRef& end_line, const Spread& spread) {
    rt::Renderer& d = f.gfx();
    const double x = spread.at(self.x);
    const double alpha = missed_note_alpha(f, x, end_line);
    if (alpha <= 0) return;
    const rt::Instance* line = f.first(end_line);
    const double grow = line ? far_growth(x - line->x - tabs_ahead_of_end_line) : 0;
    const double along = 1 + 2.0 * grow, up = 1 + 2.2 * grow;
    const double sink = (1 - alpha) * 3.0;
    enter_note_frame(d, self, x, 3);
    d.set_colour(rt::colour_white);
    d.set_alpha(alpha);
    d.draw_box(2.5 - along, open_note.across_from, 0.9 * up - sink, 2.5 + along, open_note.across_to, -sink,
               open_note.gem_texture, 1, 1);
    d.set_alpha(1);
}

// The open note's segment: one glowing band across the lanes, and its strip over it.
void draw_open_sustain(rt::Frame& f, const rt::Instance& self, const rt::KindRef& end_line, const Spread& spread) {
    rt::Renderer& d = f.gfx();
    const int colour = d.colour();
    const double alpha = d.alpha();
    const double x = spread.at(self.x);
    const double fade = missed_note_alpha(f, x, end_line);
    enter_note_frame(d, self, x, segment_back);
    d.set_blend(rt::Blend::additive);
    d.set_colour(rt::make_colour(195, 92, 255));
    d.set_alpha(0.5 * fade);
    d.draw_floor(spread.local(20, segment_back), open_note.across_from, 0.05, spread.local(0.1, segment_back),
                 open_note.across_to, 0.05, ribbon_texture, 1, 1);
    d.set_blend(rt::Blend::normal);
    d.set_colour(rt::colour_white);
    d.set_alpha(fade);
    d.draw_floor(spread.local(20, segment_back), open_note.across_from + 2, 0.45, spread.local(0.1, segment_back),
                 open_note.across_to - 2, 0, open_note.sustain_texture, 1, 1);
    d.set_colour(colour);
    d.set_alpha(alpha);
}

// A normal note lying on its lane's released tab goes away without scoring or counting a miss.
void clear_if_on_released_tab(rt::Frame& f, rt::Instance& self, const rt::KindRef& released_tab) {
    if (f.overlaps_any(self, released_tab)) f.destroy(self);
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

Spread highway_spread(rt::Frame& f, const Game& g, const rt::KindRef& window) {
    if (!timed_play(g)) return {};
    const rt::Instance* w = f.first(window);
    if (!w) return {};
    return {.factor = note_speed(g) / travel_speed, .tabs_x = w->x - layout::window_lead};
}

void register_notes(rt::World& w, Game& g) {
    const LaneKindsTable kinds = lane_kinds(w);
    const rt::KindId window = w.define(
        {.name = "object46",
         .visible = false,
         .sprite = "spr_window",
         .on_create =
             [notes = note_kind_refs(w)](rt::Frame& f, rt::Instance&) {
                 for (const rt::KindRef& kind : notes) f.deactivate_kind(kind.id());
             },
         // It only ever wakes: a note once woken stays awake after the window has passed it.
         .on_step =
             [](rt::Frame& f, rt::Instance& self) {
                 f.activate_region(self.x + window_region.left, self.y + window_region.top, window_region.width,
                                   window_region.height);
             }});

    const rt::KindRef end_line = w.kind_ref("batas_akhir");
    const rt::KindRef window_kind = w.kind_ref("object46");
    for (const Lane& lane : lane_table) {
        const Lane* l = &lane;
        const LaneKinds& k = kinds[static_cast<size_t>(l - lane_table.data())];
        const rt::KindRef released_tab = k.released;

        rt::KindDef normal = note_kind(lane.normal_note, "spr_note", window);
        normal.groups = {normal_notes_group};
        normal.draw = [l, end_line, window_kind, &g](rt::Frame& f, rt::Instance& self) {
            draw_note_block(f, self, *l, end_line, highway_spread(f, g, window_kind));
        };
        // In timed play the judge owns every note by its time: a clearing key there would take the
        // note's picture away while the judge still counts it (a miss the player never saw), so the
        // keys clear only in the classic style.
        if (lane.clears_while_held) {
            normal.on_key_held = [l, released_tab, &g](rt::Frame& f, rt::Instance& self, int key) {
                if (key == l->clearing_key && !timed_play(g)) clear_if_on_released_tab(f, self, released_tab);
            };
        } else {
            normal.on_key_press = [l, released_tab, &g](rt::Frame& f, rt::Instance& self, int key) {
                if (key == l->clearing_key && !timed_play(g)) clear_if_on_released_tab(f, self, released_tab);
            };
        }
        w.define(std::move(normal));

        rt::KindDef head = note_kind(lane.long_head, "spr_note", window);
        head.groups = {long_note_heads_group};
        head.draw = [l, end_line, window_kind, &g](rt::Frame& f, rt::Instance& self) {
            draw_note_block(f, self, *l, end_line, highway_spread(f, g, window_kind));
        };
        w.define(std::move(head));

        rt::KindDef sustain = note_kind(lane.sustain, "spr_sustain", window);
        sustain.draw = [l, k, end_line, window_kind, &g, ribbon = std::make_shared<RibbonState>()](
                           rt::Frame& f, rt::Instance& self) {
            draw_sustain(f, self, *l, k, end_line, *ribbon, highway_spread(f, g, window_kind));
        };
        sustain.overlaps = scoring::sustain_overlaps(w, g, lane);
        w.define(std::move(sustain));
    }

    // The open note meets every lane's pressed tab and the end line through the groups the lanes'
    // notes are in; it has no clearing key, being no lane's own.
    rt::KindDef open = note_kind(open_note.normal_note, "spr_open_note", window);
    open.groups = {normal_notes_group};
    open.draw = [end_line, window_kind, &g](rt::Frame& f, rt::Instance& self) {
        draw_open_block(f, self, end_line, highway_spread(f, g, window_kind));
    };
    w.define(std::move(open));
    rt::KindDef open_head = note_kind(open_note.long_head, "spr_open_note", window);
    open_head.groups = {long_note_heads_group};
    open_head.draw = [end_line, window_kind, &g](rt::Frame& f, rt::Instance& self) {
        draw_open_block(f, self, end_line, highway_spread(f, g, window_kind));
    };
    w.define(std::move(open_head));
    rt::KindDef open_sustain = note_kind(open_note.sustain, "spr_open_sustain", window);
    open_sustain.draw = [end_line, window_kind, &g](rt::Frame& f, rt::Instance& self) {
        draw_open_sustain(f, self, end_line, highway_spread(f, g, window_kind));
    };
    open_sustain.overlaps = scoring::open_sustain_overlaps(w, g);
    w.define(std::move(open_sustain));
}

}  // namespace game
