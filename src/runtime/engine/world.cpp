// The frame loop and its stages, instances, deactivation, overlap and rooms.
#include "runtime/engine/world.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "runtime/audio/audio.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/json.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/trace.hpp"

namespace rt {

namespace {
constexpr double display_w = 640;
constexpr double display_h = 960;
constexpr size_t finger_count = 10;

bool by_id(const Instance* a, const Instance* b) { return a->id < b->id; }

void insert_sorted(std::vector<Instance*>& v, Instance* inst) {
    v.insert(std::lower_bound(v.begin(), v.end(), inst, by_id), inst);
}

void erase_sorted(std::vector<Instance*>& v, Instance* inst) {
    auto it = std::lower_bound(v.begin(), v.end(), inst, by_id);
    if (it != v.end() && *it == inst) v.erase(it);
}

Box box_of(const Instance& inst) {
    return inst.has_mask ? inst.bbox() : Box{inst.x, inst.y, inst.x, inst.y};
}
}  // namespace

double box_distance(const Box& a, const Box& b) {
    double dx = std::max({0.0, a.left - b.right, b.left - a.right});
    double dy = std::max({0.0, a.top - b.bottom, b.top - a.bottom});
    return std::sqrt(dx * dx + dy * dy);
}

uint64_t Random::next() {
    // splitmix64: small, fast and the same on every platform.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Random::below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }

// Per kind: what the handlers' names resolve to, and its active instances in creation order.
struct World::KindData {
    struct ResolvedOverlap {
        std::vector<KindId> targets;
        const OverlapHandler* handler;
    };
    std::vector<ResolvedOverlap> overlaps;
    std::vector<std::string> member_of;  // groups
    std::vector<Instance*> active;
    std::vector<KindId> itself;  // the kind alone, for code that takes a kind or a group
};

// Deactivated instances, sorted by the left edge of their box, so that waking a region costs
// O(log n + k) and sleeping instances cost nothing per frame. Instances that fall asleep wait in
// `pending` until the index is next looked at, so a chart's notes, put to sleep kind after kind,
// are sorted in once; woken and destroyed ones are blanked and swept out when they are half the
// list, which keeps both falling asleep and waking linear over a song.
struct World::Sleeping {
    struct Entry {
        double left;
        Instance* inst;  // null once woken or destroyed
    };
    std::vector<Entry> sorted;
    std::vector<Entry> pending;
    size_t blanks = 0;
    double widest = 0;

    static bool by_left(const Entry& a, const Entry& b) { return a.left < b.left; }
    size_t size() const { return sorted.size() + pending.size() - blanks; }
    void add(double left, Instance* inst) { pending.push_back({left, inst}); }
    // Ties keep the order in which they fell asleep.
    void settle() {
        if (pending.empty()) return;
        if (!std::is_sorted(pending.begin(), pending.end(), by_left))
            std::stable_sort(pending.begin(), pending.end(), by_left);
        const size_t mid = sorted.size();
        sorted.insert(sorted.end(), pending.begin(), pending.end());
        pending.clear();
        if (mid > 0 && sorted[mid].left < sorted[mid - 1].left)
            std::inplace_merge(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(mid), sorted.end(), by_left);
    }
    void compact_if_sparse() {
        if (blanks < 64 || blanks * 2 < sorted.size()) return;
        std::erase_if(sorted, [](const Entry& e) { return e.inst == nullptr; });
        blanks = 0;
    }
    void remove(Instance* inst, double left) {
        settle();
        auto range = std::equal_range(sorted.begin(), sorted.end(), Entry{left, nullptr}, by_left);
        auto it = std::find_if(range.first, range.second, [&](const Entry& e) { return e.inst == inst; });
        if (it == range.second)  // moved by a tool while asleep: look for it everywhere
            it = std::find_if(sorted.begin(), sorted.end(), [&](const Entry& e) { return e.inst == inst; });
        if (it == sorted.end()) return;
        it->inst = nullptr;
        ++blanks;
        compact_if_sparse();
    }
    void clear() {
        sorted.clear();
        pending.clear();
        blanks = 0;
        widest = 0;
    }
};

World::World(Services services, uint64_t seed)
    : s_(services), random_(seed), sleeping_(std::make_unique<Sleeping>()), touches_(finger_count),
      finger_regions_(finger_count) {}

World::~World() = default;

// ---------------------------------------------------------------- definitions

KindId World::define(KindDef def) {
    if (kind_index_.count(def.name)) throw std::logic_error("object kind defined twice: " + def.name);
    KindId id = static_cast<KindId>(kinds_.size());
    kind_index_[def.name] = id;
    kinds_.push_back(std::move(def));
    kind_data_.emplace_back();
    kind_data_.back().itself = {id};
    return id;
}

void World::define_group(const std::string& group, const std::vector<std::string>& kinds) {
    auto& members = groups_[group];
    for (const std::string& k : kinds) members.push_back(kind(k));
}

RoomId World::define_room(RoomDef def) {
    if (room_index_.count(def.name)) throw std::logic_error("room defined twice: " + def.name);
    RoomId id = static_cast<RoomId>(rooms_.size());
    room_index_[def.name] = id;
    rooms_.push_back(std::move(def));
    return id;
}

KindId KindRef::id() const {
    if (!slot_) throw std::logic_error("a kind reference that names no kind");
    if (slot_->id == no_kind) throw std::logic_error("kind " + slot_->name + " used before the definitions were finished");
    return slot_->id;
}

const std::string& KindRef::name() const {
    static const std::string none;
    return slot_ ? slot_->name : none;
}

KindRef World::kind_ref(std::string name) {
    auto slot = std::make_shared<KindRef::Slot>();
    slot->name = std::move(name);
    kind_refs_.push_back(slot);
    return KindRef(std::move(slot));
}

void World::finish_definitions() {
    for (const std::shared_ptr<KindRef::Slot>& ref : kind_refs_) {
        ref->id = find_kind(ref->name);
        if (ref->id == no_kind) throw std::logic_error("the game's code names unknown kind " + ref->name);
    }
    for (size_t k = 0; k < kinds_.size(); ++k) {
        KindDef& def = kinds_[k];
        for (const std::string& g : def.groups) groups_[g].push_back(static_cast<KindId>(k));
        for (const std::string* sprite : {&def.sprite, &def.mask_sprite})
            if (!sprite->empty() && !s_.assets.sprite(*sprite))
                throw std::logic_error("object kind " + def.name + " uses unknown sprite " + *sprite);
    }
    for (size_t k = 0; k < kinds_.size(); ++k) {
        KindData& data = kind_data_[k];
        data.overlaps.clear();
        for (const Overlap& o : kinds_[k].overlaps) {
            auto g = groups_.find(o.with);
            std::vector<KindId> targets;
            if (g != groups_.end()) {
                targets = g->second;
            } else {
                KindId t = find_kind(o.with);
                if (t == no_kind)
                    throw std::logic_error("object kind " + kinds_[k].name + " overlaps unknown kind " + o.with);
                targets.push_back(t);
            }
            data.overlaps.push_back({std::move(targets), &o.handler});
        }
    }
    for (const RoomDef& r : rooms_)
        for (const Placement& p : r.instances)
            if (find_kind(p.kind) == no_kind)
                throw std::logic_error("room " + r.name + " places unknown kind " + p.kind);
    names_.resolve(s_.assets, [this](const std::string& room) {
        auto it = room_index_.find(room);
        return it == room_index_.end() ? RoomId{-1} : it->second;
    });
}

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

KindId World::find_kind(std::string_view name) const {
    auto it = kind_index_.find(std::string(name));
    return it == kind_index_.end() ? no_kind : it->second;
}

KindId World::kind(std::string_view name) const {
    KindId k = find_kind(name);
    if (k == no_kind) throw std::logic_error("unknown object kind: " + std::string(name));
    return k;
}

const std::string& World::kind_name(KindId k) const { return kinds_.at(static_cast<size_t>(k)).name; }
const KindDef& World::kind_def(KindId k) const { return kinds_.at(static_cast<size_t>(k)); }

const std::vector<KindId>& World::members(std::string_view kind_or_group) const {
    auto g = groups_.find(std::string(kind_or_group));
    if (g != groups_.end()) return g->second;
    return kind_data_[static_cast<size_t>(kind(kind_or_group))].itself;
}

bool World::kind_in(KindId k, std::string_view kind_or_group) const {
    const auto& m = members(kind_or_group);
    return std::find(m.begin(), m.end(), k) != m.end();
}

RoomId World::room_id(std::string_view room) const {
    auto it = room_index_.find(std::string(room));
    if (it == room_index_.end()) throw std::logic_error("unknown room: " + std::string(room));
    return it->second;
}

size_t World::sleeping_count() const { return sleeping_->size(); }

Instance* World::find(InstanceId id) {
    auto it = owned_.find(id);
    return it == owned_.end() || !it->second.alive ? nullptr : &it->second;
}

// ---------------------------------------------------------------- handlers

// Every handler runs through here, so that a room change asked for inside it takes effect when
// the outermost handler returns.
template <class F>
void World::call(F&& f) {
    ++handler_depth_;
    f();
    --handler_depth_;
    if (handler_depth_ == 0 && pending_room_ >= 0) apply_pending_room();
}

// ---------------------------------------------------------------- instances

void World::apply_kind(Instance& inst, KindId k) {
    const KindDef& def = kinds_[static_cast<size_t>(k)];
    inst.kind = k;
    inst.depth = def.depth;
    if (inst.sprite != def.sprite) {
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

void World::attach(Instance& inst) {
    insert_sorted(active_, &inst);
    insert_sorted(kind_data_[static_cast<size_t>(inst.kind)].active, &inst);
}

void World::detach(Instance& inst) {
    erase_sorted(active_, &inst);
    erase_sorted(kind_data_[static_cast<size_t>(inst.kind)].active, &inst);
}

Instance& World::create(KindId k, double x, double y) {
    // The table's nodes never move, so the instance stays where it is made until it is freed.
    const InstanceId id = next_id_++;
    Instance& inst = owned_.try_emplace(id).first->second;
    inst.id = id;
    inst.x = inst.xstart = x;
    inst.y = inst.ystart = y;
    inst.timer.fill(-1);
    const KindDef& def = kinds_.at(static_cast<size_t>(k));
    inst.visible = def.visible;
    inst.sprite = "\x01";  // forces apply_kind to take the kind's sprite and animation speed
    apply_kind(inst, k);
    // Ids grow, so appending keeps creation order.
    active_.push_back(&inst);
    kind_data_[static_cast<size_t>(k)].active.push_back(&inst);
    if (def.on_create) call([&] { def.on_create(*this, inst); });
    // Drawn between frames from where it stands once made, not from where it was put.
    inst.prev_x = inst.x;
    inst.prev_y = inst.y;
    inst.prev_value = inst.value;
    return inst;
}

void World::reserve_instances(size_t more) {
    owned_.reserve(owned_.size() + more);
    active_.reserve(active_.size() + more);
}

void World::destroy(Instance& inst) {
    if (!inst.alive) return;
    const KindDef& def = kinds_[static_cast<size_t>(inst.kind)];
    inst.alive = false;
    dead_.push_back(&inst);
    needs_sweep_ = true;
    if (def.on_destroy) call([&] { def.on_destroy(*this, inst); });
}

void World::change_kind(Instance& inst, KindId to, Change how) {
    if (!inst.alive) return;
    if (how == Change::perform) {
        const KindDef& old = kinds_[static_cast<size_t>(inst.kind)];
        if (old.on_destroy) call([&] { old.on_destroy(*this, inst); });
        if (!inst.alive) return;
    }
    if (inst.active) erase_sorted(kind_data_[static_cast<size_t>(inst.kind)].active, &inst);
    apply_kind(inst, to);
    if (inst.active) insert_sorted(kind_data_[static_cast<size_t>(to)].active, &inst);
    if (how == Change::perform) {
        const KindDef& now = kinds_[static_cast<size_t>(to)];
        if (now.on_create) call([&] { now.on_create(*this, inst); });
    }
}

void World::each_active(const std::function<void(Instance&)>& fn) {
    for (Instance* inst : snapshot_active())
        if (inst->alive && inst->active) fn(*inst);
}

void World::each(KindId k, const std::function<void(Instance&)>& fn) {
    std::vector<Instance*> snap = kind_data_.at(static_cast<size_t>(k)).active;
    uint64_t gen = room_generation_;
    for (Instance* inst : snap) {
        if (room_changed_since(gen)) return;
        if (inst->alive && inst->active) fn(*inst);
    }
}

void World::each(std::string_view kind_or_group, const std::function<void(Instance&)>& fn) {
    std::vector<KindId> ks = members(kind_or_group);
    if (ks.size() == 1) return each(ks[0], fn);
    std::vector<Instance*> snap;
    for (KindId k : ks) {
        const auto& a = kind_data_[static_cast<size_t>(k)].active;
        snap.insert(snap.end(), a.begin(), a.end());
    }
    std::sort(snap.begin(), snap.end(), by_id);
    uint64_t gen = room_generation_;
    for (Instance* inst : snap) {
        if (room_changed_since(gen)) return;
        if (inst->alive && inst->active) fn(*inst);
    }
}

void World::each_instance(std::string_view kind_name, const std::function<void(Instance&)>& fn) {
    KindId k = kind(kind_name);
    std::vector<Instance*> all;
    for (auto& [id, inst] : owned_)
        if (inst.alive && inst.kind == k) all.push_back(&inst);
    std::sort(all.begin(), all.end(), by_id);
    for (Instance* inst : all)
        if (inst->alive) fn(*inst);
}

int World::count(std::string_view kind_or_group) {
    int n = 0;
    for (KindId k : members(kind_or_group))
        for (Instance* inst : kind_data_[static_cast<size_t>(k)].active) n += inst->alive ? 1 : 0;
    return n;
}

int World::count(const KindRef& kind) {
    int n = 0;
    for (Instance* inst : kind_data_.at(static_cast<size_t>(kind.id())).active) n += inst->alive ? 1 : 0;
    return n;
}

Instance* World::first(const KindRef& kind) {
    for (Instance* inst : kind_data_.at(static_cast<size_t>(kind.id())).active)
        if (inst->alive) return inst;
    return nullptr;
}

Instance* World::first(std::string_view kind_or_group) {
    Instance* best = nullptr;
    for (KindId k : members(kind_or_group))
        for (Instance* inst : kind_data_[static_cast<size_t>(k)].active)
            if (inst->alive && (!best || inst->id < best->id)) {
                best = inst;
                break;
            }
    return best;
}

bool World::overlaps_any(const Instance& self, std::string_view kind_or_group) {
    if (!self.has_mask) return false;
    Box a = self.bbox();
    for (KindId k : members(kind_or_group))
        for (Instance* other : kind_data_[static_cast<size_t>(k)].active)
            if (other != &self && other->alive && other->has_mask && boxes_overlap(a, other->bbox())) return true;
    return false;
}

double World::distance_to_nearest(const Instance& self, KindId k) {
    double best = std::numeric_limits<double>::max();
    Box a = box_of(self);
    for (Instance* other : kind_data_.at(static_cast<size_t>(k)).active)
        if (other != &self && other->alive) best = std::min(best, box_distance(a, box_of(*other)));
    return best;
}

void World::deactivate_kind(KindId k) {
    std::vector<Instance*>& list = kind_data_.at(static_cast<size_t>(k)).active;
    if (list.empty()) return;
    std::vector<Instance*> asleep, kept;
    asleep.reserve(list.size());
    for (Instance* inst : list) {
        if (!inst->alive) {  // destroyed: the sweep takes it out of the active lists
            kept.push_back(inst);
            continue;
        }
        inst->active = false;
        asleep.push_back(inst);
        Box b = box_of(*inst);
        sleeping_->add(b.left, inst);
        sleeping_->widest = std::max(sleeping_->widest, b.right - b.left);
    }
    list = std::move(kept);
    // Both lists are in creation order: one pass takes every sleeper out of the room's list,
    // comparing pointers only. (An erase per instance made a chart of 300,000 notes take seconds.)
    size_t next = 0;
    std::erase_if(active_, [&](const Instance* i) {
        if (next < asleep.size() && i == asleep[next]) {
            ++next;
            return true;
        }
        return false;
    });
}

void World::activate_region(double left, double top, double width, double height) {
    double right = left + width, bottom = top + height;
    Sleeping& z = *sleeping_;
    z.settle();
    auto it = std::lower_bound(z.sorted.begin(), z.sorted.end(), Sleeping::Entry{left - z.widest, nullptr},
                               Sleeping::by_left);
    auto end = std::upper_bound(it, z.sorted.end(), Sleeping::Entry{right, nullptr}, Sleeping::by_left);
    for (; it != end; ++it) {
        Instance* inst = it->inst;
        if (!inst) continue;
        Box b = box_of(*inst);
        if (b.right >= left && b.top <= bottom && b.bottom >= top) {
            it->inst = nullptr;
            ++z.blanks;
            inst->active = true;
            attach(*inst);
        }
    }
    z.compact_if_sparse();
}

std::vector<Instance*> World::snapshot_active() const { return active_; }

void World::sweep() {
    if (!needs_sweep_) return;
    for (Instance* inst : dead_) {
        if (inst->active) {
            detach(*inst);
        } else {
            // A sleeping instance destroyed by a tool or a test: it stood still since it fell
            // asleep, so it is filed under the same left edge.
            sleeping_->remove(inst, box_of(*inst).left);
        }
        auto it = owned_.find(inst->id);
        if (it != owned_.end()) graveyard_.push_back(owned_.extract(it));
    }
    dead_.clear();
    needs_sweep_ = false;
}

// ---------------------------------------------------------------- rooms

void World::goto_room(std::string_view room) {
    pending_room_ = room_id(room);
    // Asked for from outside every handler (a tool, a test, between frames): there is no handler
    // to wait for. The room starts as if at the end of the frame that has just run.
    if (handler_depth_ == 0) apply_pending_room();
}

void World::goto_room(const RoomRef& room) {
    pending_room_ = room.id();
    if (handler_depth_ == 0) apply_pending_room();
}

void World::post_input(const InputEvent& e) { posted_.push_back(e); }

void World::end_game() {
    if (ended_) return;
    ended_ = true;
    // The running room ends with the game: what its instances do when their room ends (storing a
    // new best score) must happen however the game is left. Where they ask to go next no longer
    // matters.
    if (room_ >= 0) {
        ++handler_depth_;
        for (Instance* inst : snapshot_active()) {
            const KindDef& def = kinds_[static_cast<size_t>(inst->kind)];
            if (inst->alive && def.on_room_end) def.on_room_end(*this, *inst);
        }
        --handler_depth_;
        pending_room_ = -1;
    }
    s_.trace.event("quit");
}

void World::apply_pending_room() {
    // A start code or a creation handler may ask for yet another room; follow, but not forever.
    for (int hops = 0; pending_room_ >= 0 && hops < 16; ++hops) {
        RoomId next = pending_room_;
        pending_room_ = -1;
        if (room_ >= 0) {
            ++handler_depth_;
            for (Instance* inst : snapshot_active()) {
                const KindDef& def = kinds_[static_cast<size_t>(inst->kind)];
                if (inst->alive && def.on_room_end) def.on_room_end(*this, *inst);
            }
            --handler_depth_;
            // A room-end handler that asks for a room decides where the game goes.
            if (pending_room_ >= 0) {
                next = pending_room_;
                pending_room_ = -1;
            }
        }
        // The old room goes: nothing of it survives into the next.
        old_rooms_.push_back(std::move(owned_));
        owned_ = {};
        active_.clear();
        dead_.clear();
        needs_sweep_ = false;
        for (KindData& d : kind_data_) d.active.clear();
        sleeping_->clear();
        ++room_generation_;
        enter_room(next);
    }
}

void World::enter_room(RoomId r) {
    room_ = r;
    const RoomDef& def = rooms_[static_cast<size_t>(r)];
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

bool World::key_down(int key) const { return key >= 0 && key < key_max_ && key_holders_[key] > 0; }

bool World::any_key_down() const {
    for (int k = 0; k < key_max_; ++k)
        if (key_holders_[k] > 0) return true;
    return false;
}

void World::add_touch_region(const TouchRegion& r) {
    // Registering the same region again (every start of a song room) must not double its presses.
    for (const TouchRegion& o : regions_)
        if (o.left == r.left && o.top == r.top && o.width == r.width && o.height == r.height && o.key == r.key)
            return;
    regions_.push_back(r);
}

double World::room_x(double display_x) const { return view_.x + display_x * view_.width / display_w; }
double World::room_y(double display_y) const { return view_.y + display_y * view_.height / display_h; }

void World::press_key(int key) {
    if (key < 0 || key >= key_max_) return;
    if (key_holders_[key]++ == 0) pressed_.push_back(key);
}

void World::release_key(int key) {
    if (key < 0 || key >= key_max_ || key_holders_[key] == 0) return;
    if (--key_holders_[key] == 0) released_.push_back(key);
}

void World::input_stage(const std::vector<InputEvent>& outside) {
    // Releases held over from the frame before come first: they happened before anything of this one.
    std::vector<InputEvent> events = std::move(carried_);
    carried_.clear();
    std::vector<InputEvent> fresh = std::move(posted_);
    posted_.clear();
    fresh.insert(fresh.end(), outside.begin(), outside.end());
    if (input_filter_) input_filter_(fresh);
    events.insert(events.end(), fresh.begin(), fresh.end());
    pressed_.clear();
    released_.clear();
    tapped_fingers_.clear();
    for (Touch& t : touches_) t.pressed = t.released = false;

    auto regions_at = [&](double x, double y) {
        std::vector<size_t> inside;
        double ix = x * interface_w_ / display_w, iy = y * interface_h_ / display_h;
        for (size_t i = 0; i < regions_.size(); ++i) {
            const TouchRegion& r = regions_[i];
            if (ix >= r.left && ix <= r.left + r.width && iy >= r.top && iy <= r.top + r.height) inside.push_back(i);
        }
        return inside;
    };

    // A key or finger that goes down and comes up again before the frame's input is read would be
    // pressed and released in this one stage and never held through the frame's step and overlap,
    // so a quick tap could never hit anything. Its release, and whatever follows it for the same
    // key or finger, waits for the next frame: held in the frame it went down in, let go in the next.
    bool key_went_down[key_max_]{}, key_waits[key_max_]{};
    bool finger_went_down[finger_count]{}, finger_waits[finger_count]{};
    std::vector<std::pair<int, int>> pad_went_down, pad_waits;  // (pad, key)
    auto listed = [](const std::vector<std::pair<int, int>>& v, int pad, int key) {
        return std::find(v.begin(), v.end(), std::make_pair(pad, key)) != v.end();
    };
    for (const InputEvent& e : events) {
        size_t f = static_cast<size_t>(std::clamp(e.finger, 0, static_cast<int>(finger_count) - 1));
        if (e.type == InputEvent::Type::pad_key_down || e.type == InputEvent::Type::pad_key_up) {
            if (e.pad < 0 || e.pad >= 8 || e.key < 0 || e.key >= key_max_) continue;
            bool& held = pad_down_[e.pad][e.key];
            if (e.type == InputEvent::Type::pad_key_up && held && listed(pad_went_down, e.pad, e.key))
                pad_waits.emplace_back(e.pad, e.key);
            if (listed(pad_waits, e.pad, e.key)) {
                carried_.push_back(e);
                continue;
            }
            if (e.type == InputEvent::Type::pad_key_down && !held) {
                pad_went_down.emplace_back(e.pad, e.key);
                held = true;
                press_key(e.key);
            } else if (e.type == InputEvent::Type::pad_key_up && held) {
                held = false;
                release_key(e.key);
            }
            continue;
        }
        if (e.type >= InputEvent::Type::pad_added) continue;  // raw controller events: the filter's
        if (e.type == InputEvent::Type::key_down || e.type == InputEvent::Type::key_up) {
            if (e.key >= 0 && e.key < key_max_) {
                const size_t k = static_cast<size_t>(e.key);
                if (e.type == InputEvent::Type::key_up && key_went_down[k] && keyboard_down_[k]) key_waits[k] = true;
                if (key_waits[k]) {
                    carried_.push_back(e);
                    continue;
                }
                if (e.type == InputEvent::Type::key_down && !keyboard_down_[k]) key_went_down[k] = true;
            }
        } else {
            if (e.type == InputEvent::Type::touch_up && finger_went_down[f] && touches_[f].held) finger_waits[f] = true;
            if (finger_waits[f]) {
                carried_.push_back(e);
                continue;
            }
            if (e.type == InputEvent::Type::touch_down) finger_went_down[f] = true;
        }
        switch (e.type) {
            case InputEvent::Type::key_down:
                if (e.key >= 0 && e.key < key_max_ && !keyboard_down_[e.key]) {
                    keyboard_down_[e.key] = true;
                    key_press_age_[e.key] = e.age_seconds;
                    press_key(e.key);
                }
                break;
            case InputEvent::Type::key_up:
                if (e.key >= 0 && e.key < key_max_ && keyboard_down_[e.key]) {
                    keyboard_down_[e.key] = false;
                    release_key(e.key);
                }
                break;
            case InputEvent::Type::touch_down: {
                Touch& t = touches_[f];
                if (t.held) {  // a second down without an up: lift the first
                    for (size_t i : finger_regions_[f]) release_key(regions_[i].key);
                }
                t.held = true;
                t.pressed = true;
                t.pressed_age_seconds = e.age_seconds;
                t.x = e.x;
                t.y = e.y;
                finger_regions_[f] = regions_at(e.x, e.y);
                for (size_t i : finger_regions_[f]) press_key(regions_[i].key);
                break;
            }
            case InputEvent::Type::touch_move: {
                Touch& t = touches_[f];
                if (!t.held) break;
                t.x = e.x;
                t.y = e.y;
                std::vector<size_t> now = regions_at(e.x, e.y);
                for (size_t i : finger_regions_[f])
                    if (std::find(now.begin(), now.end(), i) == now.end()) release_key(regions_[i].key);
                for (size_t i : now)
                    if (std::find(finger_regions_[f].begin(), finger_regions_[f].end(), i) == finger_regions_[f].end())
                        press_key(regions_[i].key);
                finger_regions_[f] = std::move(now);
                break;
            }
            case InputEvent::Type::touch_up: {
                Touch& t = touches_[f];
                if (!t.held) break;
                t.held = false;
                t.released = true;
                t.x = e.x;
                t.y = e.y;
                for (size_t i : finger_regions_[f]) release_key(regions_[i].key);
                finger_regions_[f].clear();
                tapped_fingers_.push_back(static_cast<int>(f));
                break;
            }
            default:
                break;
        }
    }

    uint64_t gen = room_generation_;
    auto for_each_active = [&](auto&& fn) {
        for (Instance* inst : snapshot_active()) {
            if (room_changed_since(gen)) return false;
            if (inst->alive && inst->active) fn(*inst);
        }
        return !room_changed_since(gen);
    };

    // Held keys (and "no key"), then presses, then releases, then taps, then notifications.
    bool none = true;
    for (int k = 0; k < key_max_; ++k) {
        if (key_holders_[k] == 0) continue;
        none = false;
        bool go = for_each_active([&](Instance& inst) {
            const KindDef& def = kinds_[static_cast<size_t>(inst.kind)];
            if (def.on_key_held) call([&] { def.on_key_held(*this, inst, k); });
        });
        if (!go) return;
    }
    if (none && !for_each_active([&](Instance& inst) {
            const KindDef& def = kinds_[static_cast<size_t>(inst.kind)];
            if (def.on_no_key) call([&] { def.on_no_key(*this, inst); });
        }))
        return;
    for (int k : std::vector<int>(pressed_)) {
        if (!for_each_active([&](Instance& inst) {
                const KindDef& def = kinds_[static_cast<size_t>(inst.kind)];
                if (def.on_key_press) call([&] { def.on_key_press(*this, inst, k); });
            }))
            return;
    }
    for (int k : std::vector<int>(released_)) {
        if (!for_each_active([&](Instance& inst) {
                const KindDef& def = kinds_[static_cast<size_t>(inst.kind)];
                if (def.on_key_release) call([&] { def.on_key_release(*this, inst, k); });
            }))
            return;
    }
    for (int f : std::vector<int>(tapped_fingers_)) {
        const Touch& t = touches_[static_cast<size_t>(f)];
        double rx = room_x(t.x), ry = room_y(t.y);
        if (!for_each_active([&](Instance& inst) {
                const KindDef& def = kinds_[static_cast<size_t>(inst.kind)];
                if (!def.on_tap || !inst.has_mask) return;
                Box b = inst.bbox();
                if (rx >= b.left && rx <= b.right && ry >= b.top && ry <= b.bottom)
                    call([&] { def.on_tap(*this, inst); });
            }))
            return;
    }
    for (const AsyncEvent& ev : s_.ads.take_notifications()) {
        if (!for_each_active([&](Instance& inst) {
                const KindDef& def = kinds_[static_cast<size_t>(inst.kind)];
                if (def.on_async) call([&] { def.on_async(*this, inst, ev); });
            }))
            return;
    }
}

// ---------------------------------------------------------------- stages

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
    for (Instance* inst : active_) {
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
        const KindDef& def = kinds_[static_cast<size_t>(inst.kind)];
        if (def.on_timer) call([&] { def.on_timer(*this, inst, d.n); });
    }
}

void World::step_stage() {
    uint64_t gen = room_generation_;
    for (Instance* inst : snapshot_active()) {
        if (room_changed_since(gen)) return;
        if (!inst->alive || !inst->active) continue;
        const KindDef& def = kinds_[static_cast<size_t>(inst->kind)];
        if (def.on_step) call([&] { def.on_step(*this, *inst); });
    }
}

void World::movement_stage() {
    uint64_t gen = room_generation_;
    for (Instance* inst : snapshot_active()) {
        if (room_changed_since(gen)) return;
        if (!inst->alive || !inst->active) continue;
        if (inst->hspeed > 0) inst->direction = 0;
        if (inst->hspeed < 0) inst->direction = 180;
        if (inst->friction != 0) {
            if (inst->hspeed > 0)
                inst->hspeed = std::max(0.0, inst->hspeed - inst->friction);
            else if (inst->hspeed < 0)
                inst->hspeed = std::min(0.0, inst->hspeed + inst->friction);
        }
        inst->x += inst->hspeed;

        if (inst->image_speed != 0 && !inst->sprite.empty()) {
            const SpriteInfo* s = s_.assets.sprite(inst->sprite);
            int frames = s ? std::max(1, s->frames) : 1;
            inst->image_index += inst->image_speed;
            bool ended = false;
            if (inst->image_index >= frames) {
                inst->image_index = std::fmod(inst->image_index, frames);
                ended = true;
            } else if (inst->image_index < 0) {
                inst->image_index = std::fmod(inst->image_index, frames) + frames;
                ended = true;
            }
            const KindDef& def = kinds_[static_cast<size_t>(inst->kind)];
            if (ended && def.on_animation_end) call([&] { def.on_animation_end(*this, *inst); });
        }
    }
}

void World::overlap_stage() {
    uint64_t gen = room_generation_;
    std::vector<Instance*> candidates;
    for (Instance* self : snapshot_active()) {
        if (room_changed_since(gen)) return;
        if (!self->alive || !self->active || !self->has_mask) continue;
        KindId k = self->kind;
        const KindData& data = kind_data_[static_cast<size_t>(k)];
        if (data.overlaps.empty()) continue;
        // An instance that changes kind or is destroyed by one of its handlers takes part in no
        // more overlaps this frame.
        for (const auto& o : data.overlaps) {
            candidates.clear();
            for (KindId t : o.targets) {
                const auto& a = kind_data_[static_cast<size_t>(t)].active;
                candidates.insert(candidates.end(), a.begin(), a.end());
            }
            if (o.targets.size() > 1) std::sort(candidates.begin(), candidates.end(), by_id);
            for (Instance* other : candidates) {
                if (other == self || !other->alive || !other->active || !other->has_mask) continue;
                if (!boxes_overlap(self->bbox(), other->bbox())) continue;
                call([&] { (*o.handler)(*this, *self, *other); });
                if (room_changed_since(gen)) return;
                if (!self->alive || self->kind != k) break;
            }
            if (!self->alive || self->kind != k) break;
        }
    }
}

void World::draw_stage() {
    if (!drawing_) return;
    const RoomDef& def = rooms_[static_cast<size_t>(room_)];
    std::vector<Instance*> order;
    order.reserve(active_.size());
    for (Instance* inst : active_)
        if (inst->alive && inst->visible) order.push_back(inst);
    std::stable_sort(order.begin(), order.end(), [](const Instance* a, const Instance* b) { return a->depth > b->depth; });
    // What the veils drawn later make of each instance's draws (and of the cleared screen).
    std::vector<double> shade(order.size() + 1, 1);
    for (size_t i = order.size(); i-- > 0;) {
        const double veil = std::clamp(kinds_[static_cast<size_t>(order[i]->kind)].veil, 0.0, 1.0);
        shade[i] = shade[i + 1] * (1 - veil);
    }
    auto shaded = [](int colour, double f) {
        return make_colour(static_cast<int>(std::lround(colour_red_of(colour) * f)),
                           static_cast<int>(std::lround(colour_green_of(colour) * f)),
                           static_cast<int>(std::lround(colour_blue_of(colour) * f)));
    };
    s_.gfx.begin_frame(shade[0] < 1 ? shaded(def.background_colour, shade[0]) : def.background_colour, view_.x,
                       view_.y, view_.width, view_.height);
    uint64_t gen = room_generation_;
    for (size_t i = 0; i < order.size(); ++i) {
        Instance* inst = order[i];
        if (room_changed_since(gen)) break;
        if (!inst->alive) continue;
        const KindDef& kd = kinds_[static_cast<size_t>(inst->kind)];
        // Wholly under an opaque veil: nothing of it would show.
        if (shade[i + 1] <= 0) continue;
        s_.gfx.set_shade(shade[i + 1]);
        if (kd.draw)
            call([&] { kd.draw(*this, *inst); });
        else if (!inst->sprite.empty())
            s_.gfx.draw_sprite(inst->sprite, inst->image_index, inst->x, inst->y);
    }
    s_.gfx.set_shade(1);
    // Whatever the ads service shows covers the game.
    s_.ads.draw_over(s_.gfx);
    s_.gfx.end_frame();
}

void World::set_target_fps(double fps) {
    if (fps == target_fps_) return;
    target_fps_ = fps;
    s_.trace.event("fps", [&](JsonWriter& w) { w.field("target", fps); });
}

void World::remember_positions() {
    for (Instance* inst : active_) {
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
    if (!(t > 0) || room_generation_ != prev_generation_) {
        draw_stage();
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
    saved.reserve(active_.size());
    for (Instance* inst : active_) {
        if (!inst->alive) continue;
        saved.push_back({inst, inst->x, inst->y, inst->value});
        inst->x = ahead(inst->prev_x, inst->x, t);
        inst->y = ahead(inst->prev_y, inst->y, t);
        for (int v : kinds_[static_cast<size_t>(inst->kind)].smooth_values) {
            const size_t i = static_cast<size_t>(v);
            inst->value[i] += (inst->value[i] - inst->prev_value[i]) * t;
        }
    }
    const View view = view_;
    view_.x = ahead(prev_view_.x, view_.x, t);
    view_.y = ahead(prev_view_.y, view_.y, t);
    draw_stage();
    view_ = view;
    for (const Saved& s : saved) {
        s.inst->x = s.x;
        s.inst->y = s.y;
        s.inst->value = s.value;
    }
    drawing_ = was_drawing;
    sweep();
}

void World::run_frame(const std::vector<InputEvent>& events) {
    remember_positions();
    s_.trace.set_frame(frame_);
    graveyard_.clear();
    old_rooms_.clear();
    timer_stage();
    sweep();
    input_stage(events);
    sweep();
    step_stage();
    sweep();
    movement_stage();
    sweep();
    overlap_stage();
    sweep();
    draw_stage();
    sweep();
    last_frame_generation_ = room_generation_;
    ++frame_;
}

// ---------------------------------------------------------------- dumps

void World::write_dump(JsonWriter& w) const {
    w.field("room", room_ >= 0 ? rooms_[static_cast<size_t>(room_)].name : std::string());
    w.key("view").begin_array().value(view_.x).value(view_.y).value(view_.width).value(view_.height).end_array();
    w.key("globals");
    if (globals_dumper_)
        globals_dumper_(w);
    else
        w.begin_object().end_object();
    std::vector<const Instance*> all;
    all.reserve(owned_.size());
    for (const auto& [id, inst] : owned_)
        if (inst.alive) all.push_back(&inst);
    std::sort(all.begin(), all.end(), [](const Instance* a, const Instance* b) { return a->id < b->id; });
    w.key("instances").begin_array();
    for (const Instance* inst : all) {
        w.begin_object()
            .field("id", inst->id)
            .field("kind", kinds_[static_cast<size_t>(inst->kind)].name)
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
