// Hits and misses: the pressed tabs' handlers, the sustain segments' handlers, the end line
// batas_akhir and the judgement words.
#include "game/scoring/hits.hpp"

#include <array>
#include <iterator>
#include <stdexcept>

#include "game/core/depths.hpp"
#include "game/core/song_ops.hpp"
#include "game/scoring/scoring.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::scoring {

namespace {

// The end line reaches across every lane (they lie within 14 units of the centre line) and is
// as long along the highway as it travels in two frames, so no note can slip past it.

constexpr int lifetime_timer = 0;
constexpr int word_lifetime_frames = 10;
constexpr double word_image_speed = 0.2;

const Lane& lane_at(int lane) {
    if (lane < 0 || lane >= static_cast<int>(lane_table.size()))
        throw std::logic_error("scoring: no lane " + std::to_string(lane));
    return lane_table[static_cast<size_t>(lane)];
}

int index_of(const Lane& lane) {
    for (size_t i = 0; i < lane_table.size(); ++i)
        if (&lane_table[i] == &lane) return static_cast<int>(i);
    throw std::logic_error("scoring: a lane that is not one of lane_table's");
}

void count_hit(rt::Frame& f, Game& g, int lane, const rt::Instance& tab, const rt::Instance& note) {
    GameState& s = g.state;
    s.dapat += 1;
    s.combo += 1;
    add_active_score(s, points_per_note);
    set_song_gain(f, g, full_gain);
    // The tab's and the note's boxes are centred alike on their x, so the centres are level when
    // the x are: what is left is how early or late the hit came.
    g.figures.hit(offset_ms_for(tab.x - note.x, f.target_fps()), s.combo);
    g.figures.open_press[static_cast<size_t>(lane)] = RunFigures::no_press;
}

using JudgementWords = std::array<rt::KindRef, std::size(judgement_words)>;

JudgementWords judgement_word_kinds(rt::World& w) {
    JudgementWords out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = w.kind_ref(judgement_words[i]);
    return out;
}

// What a lane's pressed tab makes when it hits.
struct HitKinds {
    rt::KindRef flash, burst, sparks, fire;
    rt::GroupRef normal_notes;
    JudgementWords words;
};

HitKinds hit_kinds(rt::World& w, int lane) {
    const LaneEffects& fx = lane_effects[static_cast<size_t>(lane)];
    return {w.kind_ref(lane_at(lane).flash), w.kind_ref(fx.burst),          w.kind_ref(fx.sparks),
            w.kind_ref("obj_fire2"),         w.group_ref(normal_notes_group), judgement_word_kinds(w)};
}

void show_judgement_word(rt::Frame& f, const JudgementWords& words) {
    const rt::KindRef& picked = words[static_cast<size_t>(f.random().below(3))];
    for (const rt::KindRef& word : words) f.each(word, [&f](rt::Instance& inst) { f.destroy(inst); });
    f.create(picked, 0, 0);
}

void create_fire(rt::Frame& f, const rt::KindRef& fire, const rt::Instance& tab, int lane) {
    f.create(fire, tab.x - fire_back_px, tab.y + lane_effects[static_cast<size_t>(lane)].fire_offset);
}

// Of the normal notes under the tab, the one furthest back: the press takes the note that is
// about to pass, and a note further along stays for the next press.
rt::Instance* rearmost_note_under(rt::Frame& f, const rt::GroupRef& normal_notes, const rt::Instance& tab,
                                  rt::Instance& reported) {
    rt::Instance* pick = &reported;
    const rt::Box box = tab.bbox();
    f.each(normal_notes, [&](rt::Instance& note) {
        if (note.has_mask && note.x < pick->x && rt::boxes_overlap(box, note.bbox())) pick = &note;
    });
    return pick;
}

void hit_normal_note(rt::Frame& f, Game& g, const HitKinds& k, int lane, rt::Instance& tab, rt::Instance& reported) {
    rt::Instance* note = rearmost_note_under(f, k.normal_notes, tab, reported);
    count_hit(f, g, lane, tab, *note);
    // A normal note ends the press: the tab flashes and then comes back up by itself.
    f.change_kind(tab, k.flash, rt::World::Change::quiet);
    f.destroy(*note);
    f.create(k.burst, tab.x, tab.y);
    f.create(k.sparks, tab.x, tab.y);
    show_judgement_word(f, k.words);
}

// A long note's head keeps the tab pressed, so that it goes on to collect the trail.
void hit_long_note_head(rt::Frame& f, Game& g, const HitKinds& k, int lane, rt::Instance& tab, rt::Instance& head) {
    count_hit(f, g, lane, tab, head);
    f.destroy(head);
    create_fire(f, k.fire, tab, lane);
    show_judgement_word(f, k.words);
}

void collect_segment(rt::Frame& f, Game& g, const rt::KindRef& fire, int lane, rt::Instance& segment,
                     rt::Instance& tab) {
    add_active_score(g.state, points_per_note);
    g.figures.open_press[static_cast<size_t>(lane)] = RunFigures::no_press;  // a press that met a trail
    f.destroy(segment);
    create_fire(f, fire, tab, lane);
}

void miss(rt::Frame& f, Game& g, rt::Instance& note) {
    GameState& s = g.state;
    s.tinggal += 1;
    s.combo = 0;
    if (s.suara == 1) set_miss_gain(f, g, miss_gain);
    f.destroy(note);
}

}  // namespace

std::vector<rt::Overlap> pressed_tab_overlaps(rt::World& w, Game& g, int lane) {
    const HitKinds k = hit_kinds(w, lane);
    // In timed play the judge on time decides every hit; the tabs only show the lanes held.
    return {
        {normal_notes_group,
         [&g, k, lane](rt::Frame& f, rt::Instance& tab, rt::Instance& note) {
             if (!timed_play(g)) hit_normal_note(f, g, k, lane, tab, note);
         }},
        {long_note_heads_group,
         [&g, k, lane](rt::Frame& f, rt::Instance& tab, rt::Instance& head) {
             if (!timed_play(g)) hit_long_note_head(f, g, k, lane, tab, head);
         }},
    };
}

std::vector<rt::Overlap> pressed_tab_overlaps(rt::World& w, Game& g, const Lane& lane) {
    return pressed_tab_overlaps(w, g, index_of(lane));
}

std::vector<rt::Overlap> sustain_overlaps(rt::World& w, Game& g, int lane) {
    const Lane& l = lane_at(lane);
    const rt::KindRef fire = w.kind_ref("obj_fire2");
    return {
        {l.pressed,
         [&g, fire, lane](rt::Frame& f, rt::Instance& segment, rt::Instance& tab) {
             if (!timed_play(g)) collect_segment(f, g, fire, lane, segment, tab);
         }},
        // A segment that reaches the end line was let go of: it is lost, but it is no miss.
        {"batas_akhir", [](rt::Frame& f, rt::Instance& segment, rt::Instance&) { f.destroy(segment); }},
    };
}

std::vector<rt::Overlap> sustain_overlaps(rt::World& w, Game& g, const Lane& lane) {
    return sustain_overlaps(w, g, index_of(lane));
}

std::vector<rt::Overlap> open_sustain_overlaps(rt::World& w, Game& g) {
    const rt::KindRef fire = w.kind_ref("obj_fire2");
    std::vector<rt::Overlap> out;
    // A segment under two held tabs is collected once: the first takes it off the highway.
    for (int lane = 0; lane < static_cast<int>(lane_table.size()); ++lane)
        out.push_back({lane_at(lane).pressed, [&g, fire, lane](rt::Frame& f, rt::Instance& segment, rt::Instance& tab) {
                           if (!timed_play(g)) collect_segment(f, g, fire, lane, segment, tab);
                       }});
    out.push_back({"batas_akhir", [](rt::Frame& f, rt::Instance& segment, rt::Instance&) { f.destroy(segment); }});
    return out;
}

void register_hits(rt::World& w, Game& g) {
    // In timed play a note has been judged long before the end line takes it off the highway.
    rt::OverlapHandler missed = [&g](rt::Frame& f, rt::Instance&, rt::Instance& note) {
        if (timed_play(g))
            f.destroy(note);
        else
            miss(f, g, note);
    };
    w.define({.name = "batas_akhir",
              .depth = depths::scene,
              .visible = false,
              .mask_sprite = "spr_end_line",
              .overlaps = {{normal_notes_group, missed}, {long_note_heads_group, missed}}});

    struct Word {
        const char* name;
        const char* sprite;
        ScreenPoint at;
    };
    static constexpr Word words[] = {
        {"good", "sprite60", {260, 185}},
        {"great", "sprite61", {255, 185}},
        {"perfect", "sprite62", {216, 185}},
    };
    for (const Word& word : words) {
        const Word* wd = &word;
        const rt::SpriteRef sprite = w.sprite_ref(word.sprite);
        w.define({.name = word.name,
                  .depth = depths::overlay,
                  .sprite = word.sprite,
                  .image_speed = word_image_speed,
                  .on_create = [](rt::Frame&, rt::Instance& self) { self.set_timer(lifetime_timer, word_lifetime_frames); },
                  .on_timer =
                      [](rt::Frame& f, rt::Instance& self, int n) {
                          if (n == lifetime_timer) f.destroy(self);
                      },
                  .draw =
                      [wd, sprite](rt::Frame& f, rt::Instance& self) {
                          rt::Renderer& d = f.gfx();
                          begin_overlay(d);
                          d.draw_sprite(sprite, self.image_index, wd->at.x, wd->at.y);
                          end_overlay(d);
                      }});
    }
}

}  // namespace game::scoring
