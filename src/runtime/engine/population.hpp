// The population of the running room: its instances, in creation order overall and per kind,
// the ones destroyed and waiting to be swept, and the sleeping index of the deactivated ones.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "runtime/engine/instance.hpp"

namespace rt {

class Population {
public:
    Population();
    ~Population();

    // A list of active instances for one more kind (kinds are numbered as they are defined).
    void add_kind() { by_kind_.emplace_back(); }

    // A new instance of kind `k`, active and listed, its timers stopped; the caller gives it its
    // kind's looks. Ids grow, so appending keeps creation order.
    Instance& make(KindId k, double x, double y);
    void reserve(size_t more);
    Instance* find(InstanceId id);
    // Destroyed: taken out of every list at the next sweep.
    void mark_dead(Instance& inst);
    // Between stages: frees what was destroyed since the last sweep.
    void sweep();
    // At the start of a frame: frees what the last sweeps and room changes set aside (a handler
    // of the frame before may still have stood on it).
    void free_set_aside();
    // The room ends: every instance goes, kept alive until the next frame starts.
    void clear_room();

    // Active instances, in creation order: all of them, and those of one kind.
    const std::vector<Instance*>& active() const { return active_; }
    const std::vector<Instance*>& active_of(KindId k) const { return by_kind_.at(static_cast<size_t>(k)); }
    // An active instance changing kind moves between the kinds' lists.
    void unlist_kind(Instance& inst);
    void list_kind(Instance& inst);
    // Every living instance (of one kind), active or not, in creation order.
    std::vector<Instance*> living_of(KindId k);
    std::vector<const Instance*> living() const;

    // Deactivated instances take part in nothing until activated again, and cost nothing per frame.
    void deactivate_kind(KindId k);
    // Activates every deactivated instance whose box lies at least partly inside the rectangle.
    void activate_region(double left, double top, double width, double height);
    size_t sleeping_count() const;

private:
    struct Sleeping;
    using Owned = std::unordered_map<InstanceId, Instance>;
    void attach(Instance& inst);
    void detach(Instance& inst);

    Owned owned_;                               // every instance of the room
    std::vector<Instance*> active_;             // active ones, creation order
    std::vector<std::vector<Instance*>> by_kind_;  // active ones of each kind, creation order
    std::vector<Instance*> dead_;               // destroyed, not yet swept
    std::vector<Owned::node_type> graveyard_;   // freed between stages
    std::vector<Owned> old_rooms_;              // freed at the next frame
    std::unique_ptr<Sleeping> sleeping_;
    bool needs_sweep_ = false;
    InstanceId next_id_ = 100000;
};

// Creation order: ids grow as instances are made.
inline bool created_before(const Instance* a, const Instance* b) { return a->id < b->id; }

// An instance's box, or the point where it stands for a kind without a mask.
Box box_of(const Instance& inst);

}  // namespace rt
