// The world's facade: definitions, instances and rooms, over the catalogue, the population and
// the input; the frame's stages are in stages.cpp.
#include "runtime/engine/world.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/json.hpp"
#include "runtime/trace.hpp"

namespace rt {

namespace {
constexpr double display_w = 640;
constexpr double display_h = 960;
}  // namespace

uint64_t Random::next() {
    // splitmix64: small, fast and the same on every platform.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The result is in 0 to n - 1. With n of 0 or less it returns 0 without drawing a number, so the
// sequence does not move on.
int Random::below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }

World::World(Services services, uint64_t seed) : s_(services), random_(seed) {}

// Defined here, where Sleeping is a complete type, because the unique_ptr that owns it cannot be
// destroyed where the type is only declared.
World::~World() = default;

// ---------------------------------------------------------------- definitions

KindId World::define(KindDef def) {
    KindId id = catalogue_.define(std::move(def));
    population_.add_kind();
    return id;
}

void World::define_group(const std::string& group, const std::vector<std::string>& kinds) {
    catalogue_.define_group(group, kinds);
}

RoomId World::define_room(RoomDef def) { return catalogue_.define_room(std::move(def)); }

KindRef World::kind_ref(std::string name) { return catalogue_.kind_ref(std::move(name)); }
GroupRef World::group_ref(std::string name) { return catalogue_.group_ref(std::move(name)); }

void World::finish_definitions() {
    catalogue_.finish(s_.assets);
    names_.resolve(s_.assets, [this](const std::string& room) { return catalogue_.find_room(room); });
}

// Enters the first room before it returns, so the instances and the start code have run by the
// time the first run_frame() comes. An unknown room throws.
void World::start(const std::string& room) {
    frame_ = 0;
    s_.trace.set_frame(0);
    pending_room_ = room_id(room);
    apply_pending_room();
    // The first room starts within frame 0, before its timer stage: a timer set to n there fires
    // in frame n, as one set anywhere in frame N fires in frame N + n.
    skip_timer_stage_ = true;
}

// ---------------------------------------------------------------- lookups

KindId World::find_kind(std::string_view name) const { return catalogue_.find_kind(name); }
KindId World::kind(std::string_view name) const { return catalogue_.kind(name); }
const std::string& World::kind_name(KindId k) const { return catalogue_.def_checked(k).name; }
const KindDef& World::kind_def(KindId k) const { return catalogue_.def_checked(k); }

bool World::kind_in(KindId k, std::string_view kind_or_group) const {
    const auto& m = catalogue_.members(kind_or_group);
    return std::find(m.begin(), m.end(), k) != m.end();
}

RoomId World::room_id(std::string_view room) const { return catalogue_.room_id(room); }

size_t World::sleeping_count() const { return population_.sleeping_count(); }

Instance* World::find(InstanceId id) { return population_.find(id); }

// ---------------------------------------------------------------- instances

void World::apply_kind(Instance& inst, KindId k, bool fresh) {
    const KindDef& def = catalogue_.def(k);
    inst.kind = k;
    inst.depth = def.depth;
    // A change to a kind with the same sprite goes on animating where it was.
    if (fresh || inst.sprite != def.sprite) {
        inst.sprite = def.sprite;
        inst.image_index = 0;
        inst.image_speed = def.image_speed;
    }
    const std::string& mask_from = def.mask_sprite.empty() ? def.sprite : def.mask_sprite;
    if (def.mask) {
        inst.has_mask = true;
        inst.mask = *def.mask;
    } else if (const SpriteInfo* s = mask_from.empty() ? nullptr : s_.assets.sprite(mask_from)) {
        inst.has_mask = true;
        inst.mask = s->has_mask ? Box{s->mask_left, s->mask_top, s->mask_right, s->mask_bottom}
                                : Box{-s->xorigin, -s->yorigin, s->width - s->xorigin, s->height - s->yorigin};
    } else {
        inst.has_mask = false;
        inst.mask = {};
    }
}

Instance& World::create(KindId k, double x, double y) {
    const KindDef& def = catalogue_.def_checked(k);
    Instance& inst = population_.make(k, x, y);
    inst.visible = def.visible;
    apply_kind(inst, k, true);
    if (def.on_create) call([&] { def.on_create(*this, inst); });
    // Drawn between frames from where it stands once made, not from where it was put.
    inst.prev_x = inst.x;
    inst.prev_y = inst.y;
    inst.prev_value = inst.value;
    return inst;
}

void World::reserve_instances(size_t more) { population_.reserve(more); }

void World::destroy(Instance& inst) {
    if (!inst.alive) return;
    const KindDef& def = catalogue_.def(inst.kind);
    population_.mark_dead(inst);
    if (def.on_destroy) call([&] { def.on_destroy(*this, inst); });
}

void World::change_kind(Instance& inst, KindId to, Change how) {
    if (!inst.alive) return;
    if (how == Change::perform) {
        const KindDef& old = catalogue_.def(inst.kind);
        if (old.on_destroy) call([&] { old.on_destroy(*this, inst); });
        if (!inst.alive) return;
    }
    if (inst.active) population_.unlist_kind(inst);
    apply_kind(inst, to, false);
    if (inst.active) population_.list_kind(inst);
    if (how == Change::perform) {
        const KindDef& now = catalogue_.def(to);
        if (now.on_create) call([&] { now.on_create(*this, inst); });
    }
}

void World::each_active(const std::function<void(Instance&)>& fn) {
    const std::vector<Instance*> snap = population_.active();
    for (Instance* inst : snap)
        if (inst->alive && inst->active) fn(*inst);
}

void World::each(KindId k, const std::function<void(Instance&)>& fn) {
    const std::vector<Instance*> snap = population_.active_of(k);
    uint64_t gen = room_generation_;
    for (Instance* inst : snap) {
        if (room_changed_since(gen)) return;
        if (inst->alive && inst->active) fn(*inst);
    }
}

void World::each(std::string_view kind_or_group, const std::function<void(Instance&)>& fn) {
    each_of(catalogue_.members(kind_or_group), fn);
}

void World::each_of(const std::vector<KindId>& ks, const std::function<void(Instance&)>& fn) {
    if (ks.size() == 1) return each(ks[0], fn);
    std::vector<Instance*> snap;
    for (KindId k : ks) {
        const auto& a = population_.active_of(k);
        snap.insert(snap.end(), a.begin(), a.end());
    }
    std::sort(snap.begin(), snap.end(), created_before);
    uint64_t gen = room_generation_;
    for (Instance* inst : snap) {
        if (room_changed_since(gen)) return;
        if (inst->alive && inst->active) fn(*inst);
    }
}

void World::each_instance(std::string_view kind_name, const std::function<void(Instance&)>& fn) {
    for (Instance* inst : population_.living_of(kind(kind_name)))
        if (inst->alive) fn(*inst);
}

void World::each_instance(const KindRef& kind, const std::function<void(Instance&)>& fn) {
    for (Instance* inst : population_.living_of(kind.id()))
        if (inst->alive) fn(*inst);
}

int World::count(std::string_view kind_or_group) {
    int n = 0;
    for (KindId k : catalogue_.members(kind_or_group))
        for (Instance* inst : population_.active_of(k)) n += inst->alive ? 1 : 0;
    return n;
}

int World::count(KindId kind) {
    int n = 0;
    for (Instance* inst : population_.active_of(kind)) n += inst->alive ? 1 : 0;
    return n;
}

Instance* World::first(const KindRef& kind) {
    for (Instance* inst : population_.active_of(kind.id()))
        if (inst->alive) return inst;
    return nullptr;
}

Instance* World::first(std::string_view kind_or_group) {
    Instance* best = nullptr;
    for (KindId k : catalogue_.members(kind_or_group))
        for (Instance* inst : population_.active_of(k))
            if (inst->alive && (!best || inst->id < best->id)) {
                best = inst;
                break;
            }
    return best;
}

bool World::overlaps_any(const Instance& self, std::string_view kind_or_group) {
    return overlaps_any_of(self, catalogue_.members(kind_or_group));
}

bool World::overlaps_any(const Instance& self, const KindRef& kind) {
    return overlaps_any_of(self, catalogue_.alone(kind.id()));
}

bool World::overlaps_any_of(const Instance& self, const std::vector<KindId>& kinds) {
    if (!self.has_mask) return false;
    Box a = self.bbox();
    for (KindId k : kinds)
        for (Instance* other : population_.active_of(k))
            if (other != &self && other->alive && other->has_mask && boxes_overlap(a, other->bbox())) return true;
    return false;
}

double World::distance_to_nearest(const Instance& self, KindId k) {
    double best = std::numeric_limits<double>::max();
    Box a = box_of(self);
    for (Instance* other : population_.active_of(k))
        if (other != &self && other->alive) best = std::min(best, box_distance(a, box_of(*other)));
    return best;
}

void World::deactivate_kind(KindId k) { population_.deactivate_kind(k); }

void World::activate_region(double left, double top, double width, double height) {
    population_.activate_region(left, top, width, height);
}

// ---------------------------------------------------------------- rooms

void World::goto_room(std::string_view room) {
    // Inside a handler this only notes the room. A later request replaces an earlier one, and an
    // unknown room throws before anything has changed.
    pending_room_ = room_id(room);
    // Asked for from outside every handler (a tool, a test, between frames): there is no handler
    // to wait for. The room starts as if at the end of the frame that has just run.
    if (handler_depth_ == 0) apply_pending_room();
}

void World::goto_room(const RoomRef& room) {
    pending_room_ = room.id();
    if (handler_depth_ == 0) apply_pending_room();
}

void World::end_game() {
    if (ended_) return;
    ended_ = true;
    // The running room ends with the game: what its instances do when their room ends (storing a
    // new best score) must happen however the game is left. Where they ask to go next no longer
    // matters.
    if (room_ >= 0) {
        end_room();
        pending_room_ = -1;
    }
    s_.trace.event("quit");
}

// The running room's instances get their room-end handler, in creation order.
void World::end_room() {
    ++handler_depth_;
    const std::vector<Instance*> snap = population_.active();
    for (Instance* inst : snap) {
        const KindDef& def = catalogue_.def(inst->kind);
        if (inst->alive && def.on_room_end) def.on_room_end(*this, *inst);
    }
    --handler_depth_;
}

void World::apply_pending_room() {
    // A start code or a creation handler may ask for yet another room; follow, but not forever.
    for (int hops = 0; pending_room_ >= 0 && hops < 16; ++hops) {
        RoomId next = pending_room_;
        pending_room_ = -1;
        if (room_ >= 0) {
            end_room();
            // A room-end handler that asks for a room decides where the game goes.
            if (pending_room_ >= 0) {
                next = pending_room_;
                pending_room_ = -1;
            }
        }
        // The old room goes: nothing of it survives into the next.
        population_.clear_room();
        ++room_generation_;
        enter_room(next);
    }
}

void World::enter_room(RoomId r) {
    room_ = r;
    const RoomDef& def = catalogue_.room(r);
    view_ = def.view;
    s_.trace.event("room", [&](JsonWriter& w) { w.field("room", def.name); });
    ++handler_depth_;
    uint64_t gen = room_generation_;
    for (const Placement& p : def.instances) {
        create(kind(p.kind), p.x, p.y);
        if (pending_room_ >= 0 || room_changed_since(gen)) break;
    }
    if (def.start_code && pending_room_ < 0) def.start_code(*this);
    --handler_depth_;
}

// ---------------------------------------------------------------- input

void World::post_input(const InputEvent& e) { input_.post(e); }
bool World::key_down(int key) const { return input_.key_down(key); }
bool World::any_key_down() const { return input_.any_key_down(); }
double World::room_x(double display_x) const { return view_.x + display_x * view_.width / display_w; }
double World::room_y(double display_y) const { return view_.y + display_y * view_.height / display_h; }

// ---------------------------------------------------------------- frame rate, dumps

void World::set_target_fps(double fps) {
    if (fps == target_fps_) return;
    target_fps_ = fps;
    s_.trace.event("fps", [&](JsonWriter& w) { w.field("target", fps); });
}

void World::write_dump(JsonWriter& w) const {
    w.field("room", room_ >= 0 ? catalogue_.room(room_).name : std::string());
    w.key("view").begin_array().value(view_.x).value(view_.y).value(view_.width).value(view_.height).end_array();
    w.key("globals");
    if (globals_dumper_)
        globals_dumper_(w);
    else
        w.begin_object().end_object();
    w.key("instances").begin_array();
    for (const Instance* inst : population_.living()) {
        w.begin_object()
            .field("id", inst->id)
            .field("kind", catalogue_.def(inst->kind).name)
            .field("x", inst->x)
            .field("y", inst->y)
            .field("hspeed", inst->hspeed)
            .field("active", inst->active)
            .field("visible", inst->visible);
        if (inst->has_mask) {
            Box b = inst->bbox();
            w.key("bbox").begin_array().value(b.left).value(b.top).value(b.right).value(b.bottom).end_array();
        }
        w.end_object();
    }
    w.end_array();
}

}  // namespace rt
