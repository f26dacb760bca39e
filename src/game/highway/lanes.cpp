// The lanes' kinds and the note groups as handles.
#include "game/highway/lanes.hpp"

#include "runtime/engine/world.hpp"

namespace game {

// Turns the names in the lane and note tables into handles, which callers such as the autoplay and
// the scroll controller fetch once at registration and then use every frame. Entry i of a returned
// array belongs to entry i of its name table.
LaneKindsTable lane_kinds(rt::World& w) {
    LaneKindsTable out;
    for (size_t i = 0; i < lane_table.size(); ++i) {
        const Lane& l = lane_table[i];
        out[i] = {w.kind_ref(l.released),    w.kind_ref(l.pressed),   w.kind_ref(l.flash),
                  w.kind_ref(l.normal_note), w.kind_ref(l.long_head), w.kind_ref(l.sustain)};
    }
    return out;
}

LaneKinds open_note_kinds(rt::World& w) {
    // The three tab forms are left at their defaults; only the note, head and sustain are filled
    // in.
    return {.normal_note = w.kind_ref(open_note.normal_note),
            .long_head = w.kind_ref(open_note.long_head),
            .sustain = w.kind_ref(open_note.sustain)};
}

std::array<rt::KindRef, note_kinds.size()> note_kind_refs(rt::World& w) {
    std::array<rt::KindRef, note_kinds.size()> out;
    for (size_t i = 0; i < note_kinds.size(); ++i) out[i] = w.kind_ref(note_kinds[i]);
    return out;
}

NoteGroups note_groups(rt::World& w) {
    return {w.group_ref(normal_notes_group), w.group_ref(long_note_heads_group)};
}

}  // namespace game
