// The frame and its stages: timers, input, every-frame handlers, movement, overlap, drawing;
// and the drawing ahead of the last frame.
#include <algorithm>
#include <cmath>

#include "runtime/engine/world.hpp"
#include "runtime/assets.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/trace.hpp"

namespace rt {

void World::run_frame(const std::vector<InputEvent>& events) {
    remember_positions();
    s_.trace.set_frame(frame_);
    population_.free_set_aside();
    stage_ = Stage::timers;
    timer_stage();
    sweep();
    stage_ = Stage::input;
    input_stage(events);
    sweep();
    stage_ = Stage::step;
    step_stage();
    sweep();
    stage_ = Stage::movement;
    movement_stage();
    sweep();
    stage_ = Stage::overlap;
    overlap_stage();
    sweep();
    stage_ = Stage::draw;
    draw_stage();
    sweep();
    stage_ = Stage::none;
    last_frame_generation_ = room_generation_;
    ++frame_;
}

void World::timer_stage() {
    // First every running timer counts down; then the ones that ran out fire, in creation order
    // and timer order. A timer set while timers fire starts counting in the next frame.
    struct Due {
        Instance* inst;
        int n;
    };
    std::vector<Due> due;
    if (skip_timer_stage_) {
        skip_timer_stage_ = false;
        return;
    }
    for (Instance* inst : population_.active()) {
        if (!inst->alive) continue;
        for (int n = 0; n < timer_count; ++n) {
            int& t = inst->timer[static_cast<size_t>(n)];
            if (t > 0 && --t == 0) {
                t = -1;
                due.push_back({inst, n});
            }
        }
    }
    uint64_t gen = room_generation_;
    for (const Due& d : due) {
        if (room_changed_since(gen)) return;
        Instance& inst = *d.inst;
        if (!inst.alive || !inst.active || inst.timer[static_cast<size_t>(d.n)] != -1) continue;
        const KindDef& def = catalogue_.def(inst.kind);
        if (def.on_timer) call([&] { def.on_timer(*this, inst, d.n); });
    }
}

// ---------------------------------------------------------------- input

template <class Fn>
bool World::each_active_until_room_changes(uint64_t gen, Fn&& fn) {
    const std::vector<Instance*> snap = population_.active();
    for (Instance* inst : snap) {
        if (room_changed_since(gen)) return false;
        if (inst->alive && inst->active) fn(*inst, catalogue_.def(inst->kind));
    }
    return !room_changed_since(gen);
}

void World::input_stage(const std::vector<InputEvent>& outside) {
    input_.set_frame_rate(target_fps_);
    input_.read(outside);
    // Held keys (and "no key"), then presses, then releases, then taps, then notifications.
    const uint64_t gen = room_generation_;
    if (!send_held_keys(gen)) return;
    if (!send_keys(input_.pressed(), &KindDef::on_key_press, gen)) return;
    if (!send_keys(input_.released(), &KindDef::on_key_release, gen)) return;
    if (!send_taps(gen)) return;
    send_notifications(gen);
}

bool World::send_held_keys(uint64_t gen) {
    bool none = true;
    for (int k = 0; k < Input::key_max; ++k) {
        if (!input_.key_down(k)) continue;
        none = false;
        bool go = each_active_until_room_changes(gen, [&](Instance& inst, const KindDef& def) {
            if (def.on_key_held) call([&] { def.on_key_held(*this, inst, k); });
        });
        if (!go) return false;
    }
    if (!none) return true;
    return each_active_until_room_changes(gen, [&](Instance& inst, const KindDef& def) {
        if (def.on_no_key) call([&] { def.on_no_key(*this, inst); });
    });
}

bool World::send_keys(const std::vector<int>& keys, KeyHandler KindDef::*handler, uint64_t gen) {
    for (int k : std::vector<int>(keys)) {
        bool go = each_active_until_room_changes(gen, [&](Instance& inst, const KindDef& def) {
            if (def.*handler) call([&] { (def.*handler)(*this, inst, k); });
        });
        if (!go) return false;
    }
    return true;
}

bool World::send_taps(uint64_t gen) {
    for (int f : std::vector<int>(input_.tapped_fingers())) {
        const Touch& t = input_.touch(f);
        double rx = room_x(t.x), ry = room_y(t.y);
        bool go = each_active_until_room_changes(gen, [&](Instance& inst, const KindDef& def) {
            if (!def.on_tap || !inst.has_mask) return;
            Box b = inst.bbox();
            if (rx >= b.left && rx <= b.right && ry >= b.top && ry <= b.bottom) call([&] { def.on_tap(*this, inst); });
        });
        if (!go) return false;
    }
    return true;
}

void World::send_notifications(uint64_t gen) {
    for (const AsyncEvent& ev : s_.ads.take_notifications()) {
        bool go = each_active_until_room_changes(gen, [&](Instance& inst, const KindDef& def) {
            if (def.on_async) call([&] { def.on_async(*this, inst, ev); });
        });
        if (!go) return;
    }
}

// ---------------------------------------------------------------- step, movement, overlap

void World::step_stage() {
    each_active_until_room_changes(room_generation_, [&](Instance& inst, const KindDef& def) {
        if (def.on_step) call([&] { def.on_step(*this, inst); });
    });
}

void World::movement_stage() {
    each_active_until_room_changes(room_generation_, [&](Instance& inst, const KindDef&) {
        if (inst.hspeed > 0) inst.direction = 0;
        if (inst.hspeed < 0) inst.direction = 180;
        if (inst.friction != 0) {
            if (inst.hspeed > 0)
                inst.hspeed = std::max(0.0, inst.hspeed - inst.friction);
            else if (inst.hspeed < 0)
                inst.hspeed = std::min(0.0, inst.hspeed + inst.friction);
        }
        inst.x += inst.hspeed;
        if (inst.image_speed != 0 && !inst.sprite.empty()) animate(inst);
    });
}

// The next sub-image; the animation-end handler runs when it passes the last (or the first).
void World::animate(Instance& inst) {
    const SpriteInfo* s = s_.assets.sprite(inst.sprite);
    int frames = s ? std::max(1, s->frames) : 1;
    inst.image_index += inst.image_speed;
    bool ended = false;
    if (inst.image_index >= frames) {
        inst.image_index = std::fmod(inst.image_index, frames);
        ended = true;
    } else if (inst.image_index < 0) {
        inst.image_index = std::fmod(inst.image_index, frames) + frames;
        ended = true;
    }
    const KindDef& def = catalogue_.def(inst.kind);
    if (ended && def.on_animation_end) call([&] { def.on_animation_end(*this, inst); });
}

void World::overlap_stage() {
    uint64_t gen = room_generation_;
    const std::vector<Instance*> snap = population_.active();
    for (Instance* self : snap) {
        if (room_changed_since(gen)) return;
        if (!self->alive || !self->active || !self->has_mask) continue;
        const KindId k = self->kind;
        // An instance that changes kind or is destroyed by one of its handlers takes part in no
        // more overlaps this frame.
        for (const Catalogue::ResolvedOverlap& o : catalogue_.overlaps(k)) {
            overlap(*self, o, gen);
            if (room_changed_since(gen)) return;
            if (!self->alive || self->kind != k) break;
        }
    }
}

// One overlap handler of `self` against every active instance of its kinds that its box meets.
void World::overlap(Instance& self, const Catalogue::ResolvedOverlap& o, uint64_t gen) {
    // Kept from call to call: the stage asks for it once per instance and overlap handler.
    std::vector<Instance*>& candidates = overlap_candidates_;
    candidates.clear();
    for (KindId t : o.targets) {
        const auto& a = population_.active_of(t);
        candidates.insert(candidates.end(), a.begin(), a.end());
    }
    if (o.targets.size() > 1) std::sort(candidates.begin(), candidates.end(), created_before);
    const KindId k = self.kind;
    for (Instance* other : candidates) {
        if (other == &self || !other->alive || !other->active || !other->has_mask) continue;
        if (!boxes_overlap(self.bbox(), other->bbox())) continue;
        call([&] { (*o.handler)(*this, self, *other); });
        if (room_changed_since(gen)) return;
        if (!self.alive || self.kind != k) return;
    }
}

// ---------------------------------------------------------------- drawing

void World::draw_stage() {
    if (!drawing_) return;
    const RoomDef& def = catalogue_.room(room_);
    std::vector<Instance*> order;
    order.reserve(population_.active().size());
    for (Instance* inst : population_.active())
        if (inst->alive && inst->visible) order.push_back(inst);
    std::stable_sort(order.begin(), order.end(), [](const Instance* a, const Instance* b) { return a->depth > b->depth; });
    // What the veils drawn later make of each instance's draws (and of the cleared screen).
    std::vector<double> shade(order.size() + 1, 1);
    for (size_t i = order.size(); i-- > 0;) {
        const double veil = std::clamp(catalogue_.def(order[i]->kind).veil, 0.0, 1.0);
        shade[i] = shade[i + 1] * (1 - veil);
    }
    auto shaded = [](int colour, double f) {
        return make_colour(static_cast<int>(std::lround(colour_red_of(colour) * f)),
                           static_cast<int>(std::lround(colour_green_of(colour) * f)),
                           static_cast<int>(std::lround(colour_blue_of(colour) * f)));
    };
    gfx_->begin_frame(shade[0] < 1 ? shaded(def.background_colour, shade[0]) : def.background_colour, view_.x,
                       view_.y, view_.width, view_.height);
    uint64_t gen = room_generation_;
    for (size_t i = 0; i < order.size(); ++i) {
        Instance* inst = order[i];
        if (room_changed_since(gen)) break;
        if (!inst->alive) continue;
        const KindDef& kd = catalogue_.def(inst->kind);
        // Wholly under an opaque veil: nothing of it would show.
        if (shade[i + 1] <= 0) continue;
        gfx_->set_shade(shade[i + 1]);
        if (kd.draw)
            call([&] { kd.draw(*this, *inst); });
        else if (!inst->sprite.empty())
            gfx_->draw_sprite(inst->sprite, inst->image_index, inst->x, inst->y);
    }
    gfx_->set_shade(1);
    // Whatever the ads service shows covers the game.
    s_.ads.draw_over(*gfx_);
    gfx_->end_frame();
}

void World::remember_positions() {
    for (Instance* inst : population_.active()) {
        inst->prev_x = inst->x;
        inst->prev_y = inst->y;
        inst->prev_value = inst->value;
    }
    prev_view_ = view_;
    prev_generation_ = last_frame_generation_;
}

namespace {
// Carried on from where the last frame left it at the speed it moved in that frame; a jump is
// drawn where it landed.
double ahead(double from, double to, double t) {
    return std::fabs(to - from) > World::jump_limit ? to : to + (to - from) * t;
}
}  // namespace

void World::draw_ahead(double t) {
    if (room_ < 0) return;
    const bool was_drawing = drawing_;
    drawing_ = true;
    // Drawn as the last frame's own drawing stage saw it: its frame number, not the next one's.
    const long counted = frame_;
    if (!(t > 0) || room_generation_ != prev_generation_) {
        if (frame_ > 0) --frame_;
        draw_stage();
        frame_ = counted;
        drawing_ = was_drawing;
        sweep();
        return;
    }
    t = std::min(1.0, t);
    struct Saved {
        Instance* inst;
        double x, y;
        std::array<double, 8> value;
    };
    std::vector<Saved> saved;
    saved.reserve(population_.active().size());
    for (Instance* inst : population_.active()) {
        if (!inst->alive) continue;
        saved.push_back({inst, inst->x, inst->y, inst->value});
        inst->x = ahead(inst->prev_x, inst->x, t);
        inst->y = ahead(inst->prev_y, inst->y, t);
        for (int v : catalogue_.def(inst->kind).smooth_values) {
            const size_t i = static_cast<size_t>(v);
            inst->value[i] += (inst->value[i] - inst->prev_value[i]) * t;
        }
    }
    const View view = view_;
    view_.x = ahead(prev_view_.x, view_.x, t);
    view_.y = ahead(prev_view_.y, view_.y, t);
    if (frame_ > 0) --frame_;
    draw_stage();
    frame_ = counted;
    view_ = view;
    for (const Saved& s : saved) {
        s.inst->x = s.x;
        s.inst->y = s.y;
        s.inst->value = s.value;
    }
    drawing_ = was_drawing;
    sweep();
}

void World::draw_ahead_into(Renderer& into, double t) {
    Renderer* const own = gfx_;
    gfx_ = &into;
    draw_ahead(t);
    gfx_ = own;
}

}  // namespace rt
