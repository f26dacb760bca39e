// The built-in player (--autoplay): presses each lane as its notes reach the tab and holds long
// notes to their last sustain segment, through the same input path as a player's keys.
#include "game/core/layout.hpp"
#include "game/highway/highway.hpp"
#include "game/practice/practice.hpp"
#include "game/timed/run.hpp"

namespace game {

namespace {

struct LaneTab {
    rt::Instance* tab = nullptr;
    enum class Form { released, pressed, flash } form = Form::released;
};

LaneTab find_tab(rt::Frame& f, const LaneKinds& lane) {
    if (rt::Instance* t = f.first(lane.released)) return {t, LaneTab::Form::released};
    if (rt::Instance* t = f.first(lane.pressed)) return {t, LaneTab::Form::pressed};
    if (rt::Instance* t = f.first(lane.flash)) return {t, LaneTab::Form::flash};
    return {};
}

// The tab's shape (all three forms share it) standing at x, stretched `ahead` further along.
rt::Box reach_at(const rt::Instance& tab, double x, double ahead = 0) {
    return {x + tab.mask.left, tab.y + tab.mask.top, x + tab.mask.right + ahead, tab.y + tab.mask.bottom};
}

// The open note's kinds, which one lane alone plays (`skip` leaves them out for the others).
struct OpenKinds {
    rt::KindId normal = rt::no_kind, head = rt::no_kind;
    bool has(rt::KindId k) const { return k != rt::no_kind && (k == normal || k == head); }
};

template <class KindOrGroup>
bool any_overlapping(rt::Frame& f, const KindOrGroup& kinds, const rt::Box& reach, double at_least_x = -1e300,
                     double tab_x = 0, const OpenKinds& skip = {}) {
    bool found = false;
    f.each(kinds, [&](rt::Instance& n) {
        if (found || !n.has_mask || skip.has(n.kind) || !rt::boxes_overlap(reach, n.bbox())) return;
        // Wait until the tab has come level with the note, so that the hit lands in the middle of
        // the window rather than at its edge.
        if (tab_x < n.x + at_least_x) return;
        found = true;
    });
    return found;
}

// `open` is the open note's kinds: the lane that plays open notes (green) is given them, the others
// are not and leave open notes alone.
void play_lane(rt::Frame& f, const Lane& lane, const LaneKinds& kinds, const NoteGroups& notes, double speed,
               const LaneKinds* open, const OpenKinds& others_skip) {
    LaneTab t = find_tab(f, kinds);
    if (!t.tab) return;
    // Input posted now reaches the next frame, in which the tab moves before the overlaps.
    const double next_x = t.tab->x + (t.form == LaneTab::Form::flash ? t.tab->hspeed : speed);
    const rt::Box reach = reach_at(*t.tab, next_x);
    constexpr double level = -2;
    const OpenKinds skip = open ? OpenKinds{} : others_skip;
    const bool note_due = any_overlapping(f, notes.normal_notes, reach, level, next_x, skip) ||
                          any_overlapping(f, notes.long_note_heads, reach, level, next_x, skip);
    const bool sustain_under = any_overlapping(f, kinds.sustain, reach) || (open && any_overlapping(f, open->sustain, reach));
    // Between a head and its first segment, and between segments, the tab must stay down.
    const rt::Box coming = reach_at(*t.tab, next_x, layout::sustain_step + 2 * speed);
    const bool sustain_coming =
        any_overlapping(f, kinds.sustain, coming) || (open && any_overlapping(f, open->sustain, coming));

    bool want = false;
    switch (t.form) {
        case LaneTab::Form::released: want = note_due || sustain_under; break;
        case LaneTab::Form::pressed: want = note_due || sustain_coming; break;
        case LaneTab::Form::flash: want = false; break;  // let go, so that the next note gets a new press
    }
    const bool held = f.key_down(lane.key);
    if (want == held) return;
    f.post_input({want ? rt::InputEvent::Type::key_down : rt::InputEvent::Type::key_up, lane.key});
}

}  // namespace

void register_autoplay(rt::World& w, Game& g) {
    const rt::KindRef lanes = w.kind_ref("control_tombol"), scroll = w.kind_ref("diujung_jalan2");
    const LaneKindsTable kinds = lane_kinds(w);
    const NoteGroups notes = note_groups(w);
    const LaneKinds open = open_note_kinds(w);
    w.define({.name = "autoplay_player",
              .visible = false,
              .on_step =
                  [&g, lanes, scroll, kinds, notes, open](rt::Frame& f, rt::Instance&) {
                      // While paused there is no lane controller and presses would be lost.
                      if (g.state.jalan != 0 || f.count(lanes) == 0) return;
                      if (timed_play(g)) {
                          timed::autoplay_step(f, g);
                          return;
                      }
                      const double speed = f.count(scroll) > 0 ? travel_speed * practice::speed(g) : 0;
                      // Green plays the open notes: the chart leaves every lane room after them.
                      const OpenKinds others_skip{open.normal_note.id(), open.long_head.id()};
                      for (size_t i = 0; i < lane_table.size(); ++i)
                          play_lane(f, lane_table[i], kinds[i], notes, speed, i == 0 ? &open : nullptr, others_skip);
                  }});
}

}  // namespace game
