// Instances of the running room, their lists, the sweep between stages and the sleeping index.
#include "runtime/engine/population.hpp"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {
void insert_sorted(std::vector<Instance*>& v, Instance* inst) {
    v.insert(std::lower_bound(v.begin(), v.end(), inst, created_before), inst);
}

void erase_sorted(std::vector<Instance*>& v, Instance* inst) {
    auto it = std::lower_bound(v.begin(), v.end(), inst, created_before);
    if (it != v.end() && *it == inst) v.erase(it);
}
}  // namespace

Box box_of(const Instance& inst) {
    return inst.has_mask ? inst.bbox() : Box{inst.x, inst.y, inst.x, inst.y};
}

double box_distance(const Box& a, const Box& b) {
    double dx = std::max({0.0, a.left - b.right, b.left - a.right});
    double dy = std::max({0.0, a.top - b.bottom, b.top - a.bottom});
    return std::sqrt(dx * dx + dy * dy);
}

// Deactivated instances, sorted by the left edge of their box, so that waking a region costs
// O(log n + k) and sleeping instances cost nothing per frame. Instances that fall asleep wait in
// `pending` until the index is next looked at, so a chart's notes, put to sleep kind after kind,
// are sorted in once; woken and destroyed ones are blanked and swept out when they are half the
// list, which keeps both falling asleep and waking linear over a song.
struct Population::Sleeping {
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

Population::Population() : sleeping_(std::make_unique<Sleeping>()) {}
Population::~Population() = default;

Instance& Population::make(KindId k, double x, double y) {
    // The table's nodes never move, so the instance stays where it is made until it is freed.
    const InstanceId id = next_id_++;
    Instance& inst = owned_.try_emplace(id).first->second;
    inst.id = id;
    inst.kind = k;
    inst.x = inst.xstart = x;
    inst.y = inst.ystart = y;
    inst.timer.fill(-1);
    active_.push_back(&inst);
    by_kind_.at(static_cast<size_t>(k)).push_back(&inst);
    return inst;
}

void Population::reserve(size_t more) {
    owned_.reserve(owned_.size() + more);
    active_.reserve(active_.size() + more);
}

Instance* Population::find(InstanceId id) {
    auto it = owned_.find(id);
    return it == owned_.end() || !it->second.alive ? nullptr : &it->second;
}

void Population::mark_dead(Instance& inst) {
    inst.alive = false;
    dead_.push_back(&inst);
    needs_sweep_ = true;
}

void Population::attach(Instance& inst) {
    insert_sorted(active_, &inst);
    insert_sorted(by_kind_[static_cast<size_t>(inst.kind)], &inst);
}

void Population::detach(Instance& inst) {
    erase_sorted(active_, &inst);
    erase_sorted(by_kind_[static_cast<size_t>(inst.kind)], &inst);
}

void Population::unlist_kind(Instance& inst) { erase_sorted(by_kind_[static_cast<size_t>(inst.kind)], &inst); }
void Population::list_kind(Instance& inst) { insert_sorted(by_kind_[static_cast<size_t>(inst.kind)], &inst); }

void Population::sweep() {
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

void Population::free_set_aside() {
    graveyard_.clear();
    old_rooms_.clear();
}

void Population::clear_room() {
    old_rooms_.push_back(std::move(owned_));
    owned_ = {};
    active_.clear();
    dead_.clear();
    needs_sweep_ = false;
    for (std::vector<Instance*>& list : by_kind_) list.clear();
    sleeping_->clear();
}

std::vector<Instance*> Population::living_of(KindId k) {
    std::vector<Instance*> all;
    for (auto& [id, inst] : owned_)
        if (inst.alive && inst.kind == k) all.push_back(&inst);
    std::sort(all.begin(), all.end(), created_before);
    return all;
}

std::vector<const Instance*> Population::living() const {
    std::vector<const Instance*> all;
    all.reserve(owned_.size());
    for (const auto& [id, inst] : owned_)
        if (inst.alive) all.push_back(&inst);
    std::sort(all.begin(), all.end(), created_before);
    return all;
}

size_t Population::sleeping_count() const { return sleeping_->size(); }

void Population::deactivate_kind(KindId k) {
    std::vector<Instance*>& list = by_kind_.at(static_cast<size_t>(k));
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

void Population::activate_region(double left, double top, double width, double height) {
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

}  // namespace rt
