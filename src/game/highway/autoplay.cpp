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

template <class KindOrGroup>
bool any_overlapping(rt::Frame& f, const KindOrGroup& kinds, const rt::Box& reach, double at_least_x = -1e300,
                     double tab_x = 0) {
    bool found = false;
    f.each(kinds, [&](rt::Instance& n) {
        if (found || !n.has_mask || !rt::boxes_overlap(reach, n.bbox())) return;
        // Wait until the tab has come level with the note, so that the hit lands in the middle of
        // the window rather than at its edge.
        if (tab_x < n.x + at_least_x) return;
        found = true;
    });
    return found;
}

void play_lane(rt::Frame& f, const Lane& lane, const LaneKinds& kinds, const NoteGroups& notes, double speed) {
    LaneTab t = find_tab(f, kinds);
    if (!t.tab) return;
    // Input posted now reaches the next frame, in which the tab moves before the overlaps.
    const double next_x = t.tab->x + (t.form == LaneTab::Form::flash ? t.tab->hspeed : speed);
    const rt::Box reach = reach_at(*t.tab, next_x);
    constexpr double level = -2;
    const bool note_due = any_overlapping(f, notes.normal_notes, reach, level, next_x) ||
                          any_overlapping(f, notes.long_note_heads, reach, level, next_x);
    const bool sustain_under = any_overlapping(f, kinds.sustain, reach);
    // Between a head and its first segment, and between segments, the tab must stay down.
    const bool sustain_coming =
        any_overlapping(f, kinds.sustain, reach_at(*t.tab, next_x, layout::sustain_step + 2 * speed));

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
    w.define({.name = "autoplay_player",
              .visible = false,
              .on_step =
                  [&g, lanes, scroll, kinds, notes](rt::Frame& f, rt::Instance&) {
                      // While paused there is no lane controller and presses would be lost.
                      if (g.state.jalan != 0 || f.count(lanes) == 0) return;
                      if (timed_play(g)) {
                          timed::autoplay_step(f, g);
                          return;
                      }
                      const double speed = f.count(scroll) > 0 ? travel_speed * practice::speed(g) : 0;
                      for (size_t i = 0; i < lane_table.size(); ++i)
                          play_lane(f, lane_table[i], kinds[i], notes, speed);
                  }});
}

}  // namespace game
