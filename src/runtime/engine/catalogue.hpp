// The catalogue: every object kind, group and room the game defines, and what their names
// resolve to once the definitions are finished.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/engine/kind.hpp"

namespace rt {

class Assets;

struct View {
    double x = 0, y = 0, width = 640, height = 960;
};

struct Placement {
    std::string kind;
    double x = 0, y = 0;
};

struct RoomDef {
    std::string name;
    double width = 640, height = 960;
    View view;
    int background_colour = 0;
    std::vector<Placement> instances;         // created in this order when the room starts
    std::function<void(Frame&)> start_code;   // runs after the instances' creation
    // With smooth motion, drawn at the display's refresh between logic frames (what travels in
    // it glides); other rooms are drawn at most once a logic frame, and only when their picture
    // changes.
    bool drawn_between_frames = false;
};
using RoomId = int;

// Looks a std::string-keyed table up by a string_view without building a string for it: kinds
// and groups are named on every walk over them.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class V>
using NameTable = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

class Catalogue {
public:
    // A kind's overlap handler with the kinds its kind-or-group name stands for.
    struct ResolvedOverlap {
        std::vector<KindId> targets;
        const OverlapHandler* handler;
    };

    Catalogue();
    ~Catalogue();

    KindId define(KindDef def);
    void define_group(const std::string& group, const std::vector<std::string>& kinds);
    RoomId define_room(RoomDef def);
    KindRef kind_ref(std::string name);
    GroupRef group_ref(std::string name);
    // Resolves the kind references, the groups kinds join and the overlaps' names; checks every
    // sprite and placed kind. Throws std::logic_error naming what is missing.
    void finish(const Assets& assets);

    size_t kind_count() const { return kinds_.size(); }
    KindId find_kind(std::string_view name) const;  // no_kind when unknown
    KindId kind(std::string_view name) const;       // throws std::logic_error when unknown
    const KindDef& def(KindId k) const { return kinds_[static_cast<size_t>(k)]; }
    const KindDef& def_checked(KindId k) const { return kinds_.at(static_cast<size_t>(k)); }
    // The kinds a kind-or-group name stands for: a group's members, or the kind alone.
    const std::vector<KindId>& members(std::string_view kind_or_group) const;
    const std::vector<KindId>& alone(KindId k) const { return itself_[static_cast<size_t>(k)]; }
    const std::vector<ResolvedOverlap>& overlaps(KindId k) const { return overlaps_[static_cast<size_t>(k)]; }

    RoomId room_id(std::string_view room) const;  // throws std::logic_error when unknown
    RoomId find_room(std::string_view room) const;  // -1 when unknown
    const RoomDef& room(RoomId r) const;
    RoomDef& room(RoomId r);

private:
    std::vector<KindDef> kinds_;
    std::vector<std::vector<KindId>> itself_;  // each kind alone, for code that takes a kind or a group
    std::vector<std::vector<ResolvedOverlap>> overlaps_;
    std::vector<std::shared_ptr<KindRef::Slot>> kind_refs_;
    std::vector<std::shared_ptr<GroupRef::Slot>> group_refs_;
    NameTable<KindId> kind_index_;
    NameTable<std::vector<KindId>> groups_;
    std::vector<RoomDef> rooms_;
    NameTable<RoomId> room_index_;
};

}  // namespace rt
