// The catalogue of kinds, groups and rooms, and the checks that run when it is finished.
#include "runtime/engine/catalogue.hpp"

#include <stdexcept>

#include "runtime/assets.hpp"

namespace rt {

Catalogue::Catalogue() = default;
Catalogue::~Catalogue() = default;

// The new id is the index the kind gets in kinds_, itself_ and overlaps_, so all three must grow
// together here: the fourth kind defined gets id 3 and slot 3 in each. Its overlaps stay empty
// until finish() fills them.
KindId Catalogue::define(KindDef def) {
    if (kind_index_.count(def.name)) throw std::logic_error("object kind defined twice: " + def.name);
    KindId id = static_cast<KindId>(kinds_.size());
    kind_index_[def.name] = id;
    // Moving def comes last because its name is still read for the index above.
    kinds_.push_back(std::move(def));
    itself_.push_back({id});
    overlaps_.emplace_back();
    return id;
}

// The listed kinds must be defined already, since kind() throws on an unknown name. A second call
// for the same group appends to it, and an empty list still makes the group known.
void Catalogue::define_group(const std::string& group, const std::vector<std::string>& kinds) {
    auto& members = groups_[group];
    for (const std::string& k : kinds) members.push_back(kind(k));
}

RoomId Catalogue::define_room(RoomDef def) {
    if (room_index_.count(def.name)) throw std::logic_error("room defined twice: " + def.name);
    RoomId id = static_cast<RoomId>(rooms_.size());
    room_index_[def.name] = id;
    rooms_.push_back(std::move(def));
    return id;
}

KindId KindRef::id() const {
    if (!slot_) throw std::logic_error("a kind reference that names no kind");
    // The slot keeps no_kind until finish() writes the id into it.
    if (slot_->id == no_kind) throw std::logic_error("kind " + slot_->name + " used before the definitions were finished");
    return slot_->id;
}

const std::string& KindRef::name() const {
    static const std::string none;
    return slot_ ? slot_->name : none;
}

// The catalogue and every copy of the reference share one slot, so the id finish() stores there
// later reaches copies handed out long before.
KindRef Catalogue::kind_ref(std::string name) {
    auto slot = std::make_shared<KindRef::Slot>();
    slot->name = std::move(name);
    kind_refs_.push_back(slot);
    return KindRef(std::move(slot));
}

const std::vector<KindId>& GroupRef::kinds() const {
    if (!slot_) throw std::logic_error("a group reference that names no group");
    // A flag is needed because an empty list can be a valid result: a group may have no kinds.
    if (!slot_->resolved)
        throw std::logic_error("group " + slot_->name + " used before the definitions were finished");
    return slot_->kinds;
}

const std::string& GroupRef::name() const {
    static const std::string none;
    return slot_ ? slot_->name : none;
}

GroupRef Catalogue::group_ref(std::string name) {
    auto slot = std::make_shared<GroupRef::Slot>();
    slot->name = std::move(name);
    group_refs_.push_back(slot);
    return GroupRef(std::move(slot));
}

// Meant to run once, after all definitions: a second run would append the kinds to their groups
// again.
void Catalogue::finish(const Assets& assets) {
    for (const std::shared_ptr<KindRef::Slot>& ref : kind_refs_) {
        ref->id = find_kind(ref->name);
        if (ref->id == no_kind) throw std::logic_error("the game's code names unknown kind " + ref->name);
    }
    for (size_t k = 0; k < kinds_.size(); ++k) {
        KindDef& def = kinds_[k];
        // Joining kinds follow those listed by define_group(), in id order. This pass must end
        // before overlaps are resolved: if kind 0 overlaps a group that kind 5 joins, a single
        // pass would copy the list without 5.
        for (const std::string& g : def.groups) groups_[g].push_back(static_cast<KindId>(k));
        for (const std::string* sprite : {&def.sprite, &def.mask_sprite})
            if (!sprite->empty() && !assets.sprite(*sprite))
                throw std::logic_error("object kind " + def.name + " uses unknown sprite " + *sprite);
    }
    for (size_t k = 0; k < kinds_.size(); ++k) {
        std::vector<ResolvedOverlap>& resolved = overlaps_[k];
        resolved.clear();
        for (const Overlap& o : kinds_[k].overlaps) {
            // A group wins over a kind of the same name, as in members().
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
            // The handler is pointed to, not copied, so the kind's overlaps must stay in place
            // while the resolved list is used.
            resolved.push_back({std::move(targets), &o.handler});
        }
    }
    for (const std::shared_ptr<GroupRef::Slot>& ref : group_refs_) {
        // Checked before members() so that the error says the name came from the game's code.
        if (!groups_.count(ref->name) && find_kind(ref->name) == no_kind)
            throw std::logic_error("the game's code names unknown group " + ref->name);
        ref->kinds = members(ref->name);
        ref->resolved = true;
    }
    for (const RoomDef& r : rooms_)
        for (const Placement& p : r.instances)
            if (find_kind(p.kind) == no_kind)
                throw std::logic_error("room " + r.name + " places unknown kind " + p.kind);
}

KindId Catalogue::find_kind(std::string_view name) const {
    auto it = kind_index_.find(name);
    return it == kind_index_.end() ? no_kind : it->second;
}

KindId Catalogue::kind(std::string_view name) const {
    KindId k = find_kind(name);
    if (k == no_kind) throw std::logic_error("unknown object kind: " + std::string(name));
    return k;
}

// For a lone kind the reference points into itself_, which a later define() may reallocate.
const std::vector<KindId>& Catalogue::members(std::string_view kind_or_group) const {
    auto g = groups_.find(kind_or_group);
    if (g != groups_.end()) return g->second;
    return itself_[static_cast<size_t>(kind(kind_or_group))];
}

RoomId Catalogue::find_room(std::string_view room) const {
    auto it = room_index_.find(room);
    return it == room_index_.end() ? RoomId{-1} : it->second;
}

RoomId Catalogue::room_id(std::string_view room) const {
    RoomId r = find_room(room);
    if (r < 0) throw std::logic_error("unknown room: " + std::string(room));
    return r;
}

// A room id of -1 turns into a huge index, so at() throws std::out_of_range.
const RoomDef& Catalogue::room(RoomId r) const { return rooms_.at(static_cast<size_t>(r)); }
RoomDef& Catalogue::room(RoomId r) { return rooms_.at(static_cast<size_t>(r)); }

}  // namespace rt
