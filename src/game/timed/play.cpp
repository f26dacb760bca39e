// Timed play in the song room: the judge's kind, fed from the lane keys with each press's own
// time, and what its judgements do (score, counters, effects, gain, trace lines).
#include <algorithm>
#include <array>
#include <cmath>

#include "game/core/depths.hpp"
#include "game/core/song_ops.hpp"
#include "game/core/song_table.hpp"
#include "game/highway/highway.hpp"
#include "game/scoring/scoring.hpp"
#include "game/practice/practice.hpp"
#include "game/timed/run.hpp"
#include "runtime/json.hpp"
#include "runtime/storage/ini.hpp"
#include "runtime/trace.hpp"

namespace game::timed {

namespace {

constexpr const char* judge_kind = "timed_judge";

// The kinds a run reads and makes, looked up once.
struct Kinds {
    rt::KindRef window, lanes, scroll, fire;
    std::array<rt::KindRef, 5> burst, sparks;
    explicit Kinds(rt::World& w)
        : window(w.kind_ref("object46")),
          lanes(w.kind_ref("control_tombol")),
          scroll(w.kind_ref("diujung_jalan2")),
          fire(w.kind_ref("obj_fire2")) {
        for (size_t i = 0; i < 5; ++i) {
            burst[i] = w.kind_ref(scoring::lane_effects[i].burst);
            sparks[i] = w.kind_ref(scoring::lane_effects[i].sparks);
        }
    }
};

int lane_index(const Lane& lane) { return static_cast<int>(&lane - lane_table.data()); }

// Whether the highway runs this frame: the lanes are open and nothing is paused.
bool running(rt::Frame& f, const Game& g, const Kinds& k) {
    return g.state.jalan == 0 && f.count(k.lanes) > 0 && f.count(k.scroll) > 0;
}

// Where the tabs stand once this frame's movement is done, `at_frames` frames later.
double tabs_x(rt::Frame& f, const Game& g, const Kinds& k, double at_frames) {
    const rt::Instance* window = f.first(k.window);
    if (!window) return layout::tab_x;
    const double speed = running(f, g, k) ? travel_speed * practice::speed(g) : 0;
    return window->x - layout::window_lead + speed * (1 + at_frames);
}

double round_tenth(double v) { return std::round(v * 10) / 10; }

void trace_judgement(rt::Frame& f, const Judgement& j, double score) {
    f.trace().event("judge", [&](rt::JsonWriter& w) {
        w.field("lane", j.lane == open_lane ? "open" : lane_table[static_cast<size_t>(j.lane)].colour);
        w.key("ms");
        if (j.offset_ms)
            w.value(round_tenth(*j.offset_ms));
        else
            w.null_value();
        w.field("word", word_name(j.word));
        w.field("combo", j.combo);
        w.field("mult", j.multiplier);
        w.field("score", score);
    });
}

void show(rt::Frame& f, Game& g, const Judgement& j) {
    Run& run = *g.timed_run;
    GameState& s = g.state;
    ++run.judged;
    run.judged_points += points_for(j.word);
    run.last_word = j.word;
    run.last_side = 0;
    if (j.offset_ms && j.word != Word::perfect) run.last_side = *j.offset_ms < 0 ? -1 : 1;
    run.last_frame = f.frame_number();
    RunFigures::TimedCounts& counts = g.figures.timed_counts;
    if (j.word == Word::miss) {
        s.tinggal += 1;
        s.combo = 0;
        if (j.offset_ms)
            counts.early_miss += 1;
        else
            counts.miss += 1;
        set_charted_miss_gain(f, g, scoring::miss_gain);
        play_sound(f, g.names.sounds.miss_note);
    } else {
        s.dapat += 1;
        s.combo = j.combo;
        add_active_score(s, j.points);
        set_song_gain(f, g, scoring::full_gain);
        g.figures.hit(*j.offset_ms, j.combo);
        (j.word == Word::perfect ? counts.perfect : j.word == Word::great ? counts.great : counts.good) += 1;
    }
    const SongEntry* song = active_song(s);
    trace_judgement(f, j, song ? s.row(*song).score : j.score);
}

// `pressed` is the lane whose press made the judgements (none for those of time passing).
void take(rt::Frame& f, Game& g, const Kinds& k, const std::vector<Judgement>& js, int pressed = -1) {
    for (const Judgement& j : js) {
        show(f, g, j);
        if (j.word == Word::miss) continue;
        // A hit takes the note off the highway, with the lane's burst or, for a long note, its fire;
        // an open note's show at the tab that took it.
        Run& run = *g.timed_run;
        const size_t lane = static_cast<size_t>(j.lane == open_lane ? std::max(pressed, 0) : j.lane);
        if (rt::Instance* note = f.find(run.note_ids[static_cast<size_t>(j.note)]); note && note->alive) f.destroy(*note);
        const double x = tabs_x(f, g, k, 0);
        const double y = layout::lane_y[lane];
        if (run.judge.notes()[static_cast<size_t>(j.note)].is_long())
            f.create(k.fire, x - scoring::fire_back_px, y + scoring::lane_effects[lane].fire_offset);
        else {
            f.create(k.burst[lane], x, y);
            f.create(k.sparks[lane], x, y);
        }
    }
}

void lane_press(rt::Frame& f, Game& g, const Kinds& k, int key) {
    const Lane* lane = lane_of_key(key);
    if (!lane || !g.timed_run || !running(f, g, k)) return;
    const double ms = ms_at_x(tabs_x(f, g, k, f.key_press_at_frames(key)));
    take(f, g, k, g.timed_run->judge.press(lane_index(*lane), ms), lane_index(*lane));
}

// Every frame: the notes whose time has passed are missed, and each held long note scores and
// takes the trail the tab has passed off the highway.
void step(rt::Frame& f, Game& g, const Kinds& k) {
    if (!g.timed_run || !running(f, g, k)) return;
    Run& run = *g.timed_run;
    const double x = tabs_x(f, g, k, 0);
    const double now = ms_at_x(x);
    take(f, g, k, run.judge.advance(now));
    for (int i = 0; i <= open_lane; ++i) {
        const std::optional<int> held = run.judge.holding(i);
        if (!held) continue;
        // An open long note is held while any lane is.
        const bool down = i == open_lane ? std::any_of(lane_table.begin(), lane_table.end(),
                                                       [&f](const Lane& l) { return f.key_down(l.key); })
                                         : f.key_down(lane_table[static_cast<size_t>(i)].key);
        if (!down) {
            run.judge.release(i);
            continue;
        }
        add_active_score(g.state, run.judge.hold_frame(i, now));
        const auto& ids = run.segments[static_cast<size_t>(*held)];
        const auto& xs = run.segment_x[static_cast<size_t>(*held)];
        for (size_t s = 0; s < ids.size(); ++s) {
            if (xs[s] > x) break;
            if (rt::Instance* seg = f.find(ids[s]); seg && seg->alive) f.destroy(*seg);
        }
    }
}

}  // namespace

std::vector<Note> notes_of_room(rt::World& w, const LaneKindsTable& lanes, const LaneKinds& open,
                                std::vector<rt::InstanceId>* ids, std::vector<std::vector<rt::InstanceId>>* segments,
                                std::vector<std::vector<double>>* segment_x) {
    struct Item {
        double x;
        int kind;  // 0 note, 1 head, 2 segment
        rt::InstanceId id;
    };
    std::vector<Note> notes;
    for (int lane = 0; lane <= open_lane; ++lane) {
        std::vector<Item> items;
        const LaneKinds& k = lane == open_lane ? open : lanes[static_cast<size_t>(lane)];
        const rt::KindRef* kinds[] = {&k.normal_note, &k.long_head, &k.sustain};
        for (int kind = 0; kind < 3; ++kind)
            w.each_instance(*kinds[kind], [&](rt::Instance& inst) { items.push_back({inst.x, kind, inst.id}); });
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.x < b.x; });
        // A head's trail is the segments that follow it on its lane, up to the lane's next note.
        std::optional<size_t> head;
        for (const Item& it : items) {
            if (it.kind == 2) {
                if (!head) continue;
                notes[*head].tail_ms = ms_at_x(it.x);
                if (segments) (*segments)[*head].push_back(it.id);
                if (segment_x) (*segment_x)[*head].push_back(it.x);
                continue;
            }
            notes.push_back({.lane = lane, .ms = ms_at_x(it.x), .tail_ms = ms_at_x(it.x)});
            if (ids) ids->push_back(it.id);
            if (segments) segments->emplace_back();
            if (segment_x) segment_x->emplace_back();
            head = it.kind == 1 ? std::optional(notes.size() - 1) : std::nullopt;
        }
    }
    return notes;
}

std::vector<Note> notes_of_placements(const std::vector<rt::Placement>& placed) {
    // Each kind a lane's note, head or segment at its X; grouped as the room's instances are.
    std::vector<Note> notes;
    for (const Lane& lane : lane_table) {
        std::vector<std::pair<double, int>> items;  // x, and 0 note, 1 head, 2 segment
        for (const rt::Placement& p : placed) {
            const int kind = p.kind == lane.normal_note ? 0 : p.kind == lane.long_head ? 1 : p.kind == lane.sustain ? 2 : -1;
            if (kind >= 0) items.push_back({p.x, kind});
        }
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::optional<size_t> head;
        for (const auto& [x, kind] : items) {
            if (kind == 2) {
                if (head) notes[*head].tail_ms = ms_at_x(x);
                continue;
            }
            notes.push_back({.lane = lane_index(lane), .ms = ms_at_x(x), .tail_ms = ms_at_x(x)});
            head = kind == 1 ? std::optional(notes.size() - 1) : std::nullopt;
        }
    }
    return notes;
}

std::vector<Note> notes_of_chart(std::string_view chart_text) {
    // Placed as the loader places the sections: instance_0 up to the first gap.
    const rt::IniFile ini = rt::IniFile::parse(std::string(chart_text));
    std::vector<rt::Placement> placed;
    for (size_t n = 0;; ++n) {
        const std::string section = "instance_" + std::to_string(n);
        if (!ini.section_exists(section)) break;
        placed.push_back({ini.read_string(section, "name", ""), ini.read_real(section, "X", 0), 0});
    }
    return notes_of_placements(placed);
}

double flawless_score_of_chart(std::string_view chart_text) { return flawless_score(notes_of_chart(chart_text), frame_ms); }
double flawless_score_of_placements(const std::vector<rt::Placement>& placed) {
    return flawless_score(notes_of_placements(placed), frame_ms);
}

double accuracy_percent(const Run& r) {
    return r.judged > 0 ? 100 * r.judged_points / (perfect_points * r.judged) : 100;
}

void start_run(rt::World& w, Game& g) {
    std::vector<rt::InstanceId> ids;
    std::vector<std::vector<rt::InstanceId>> segments;
    std::vector<std::vector<double>> segment_x;
    std::vector<Note> notes = notes_of_room(w, g.names.kinds.lanes, g.names.kinds.open_note, &ids, &segments, &segment_x);
    g.figures.flawless_score = flawless_score(notes, frame_ms);
    g.timed_run = std::make_shared<Run>(std::move(notes));
    g.timed_run->note_ids = std::move(ids);
    g.timed_run->segments = std::move(segments);
    g.timed_run->segment_x = std::move(segment_x);
    w.create(g.names.kinds.timed_judge, 0, 0);
    w.create(g.names.kinds.timed_hud, 0, 0);
}

void restart_notes(rt::World& w, Game& g) {
    std::vector<rt::InstanceId> ids;
    std::vector<std::vector<rt::InstanceId>> segments;
    std::vector<std::vector<double>> segment_x;
    std::vector<Note> notes = notes_of_room(w, g.names.kinds.lanes, g.names.kinds.open_note, &ids, &segments, &segment_x);
    auto run = std::make_shared<Run>(std::move(notes));
    run->note_ids = std::move(ids);
    run->segments = std::move(segments);
    run->segment_x = std::move(segment_x);
    if (g.timed_run) {
        run->judged_points = g.timed_run->judged_points;
        run->judged = g.timed_run->judged;
    }
    g.timed_run = std::move(run);
}

void autoplay_step(rt::Frame& f, Game& g) {
    if (!g.timed_run) return;
    const rt::Instance* window = f.first(g.names.kinds.object46);
    if (!window) return;
    Run& run = *g.timed_run;
    // Input posted now reaches the next frame, whose tabs stand one frame's travel further on
    // than this frame's will.
    const double next_start = ms_at_x(window->x - layout::window_lead + 2 * travel_speed * practice::speed(g));
    const auto& notes = run.judge.notes();
    const double step_ms = frame_ms * practice::speed(g);  // the song's time a frame covers
    for (const Lane& lane : lane_table) {
        const int i = lane_index(lane);
        std::optional<int> next = run.judge.next_note(i);
        bool holding = run.judge.holding(i).has_value();
        // Green plays the open notes too: each lane's next note stands clear of them.
        if (i == 0) {
            const std::optional<int> open = run.judge.next_note(open_lane);
            if (open && (!next || notes[static_cast<size_t>(*open)].ms < notes[static_cast<size_t>(*next)].ms)) next = open;
            holding = holding || run.judge.holding(open_lane).has_value();
        }
        const bool due = next && notes[static_cast<size_t>(*next)].ms < next_start + step_ms;
        const bool held = f.key_down(lane.key);
        if (due) {
            // Let go and press again within the frame, at the note's own moment in it.
            if (held) f.post_input({.type = rt::InputEvent::Type::key_up, .key = lane.key});
            const double fraction = std::clamp((notes[static_cast<size_t>(*next)].ms - next_start) / step_ms, 0.0, 0.999);
            f.post_input({.type = rt::InputEvent::Type::key_down, .key = lane.key, .frame_fraction = fraction});
        } else if (held && !holding) {
            f.post_input({.type = rt::InputEvent::Type::key_up, .key = lane.key});
        }
    }
}

void register_timed(rt::World& w, Game& g) {
    const Kinds k(w);
    w.define({.name = judge_kind,
              .visible = false,
              .on_step = [&g, k](rt::Frame& f, rt::Instance&) { step(f, g, k); },
              .on_key_press = [&g, k](rt::Frame& f, rt::Instance&, int key) { lane_press(f, g, k, key); },
              .on_key_release =
                  [&g](rt::Frame&, rt::Instance&, int key) {
                      if (const Lane* lane = lane_of_key(key); lane && g.timed_run)
                          g.timed_run->judge.release(lane_index(*lane));
                  },
              .on_room_end = [&g](rt::Frame&, rt::Instance&) { (void)g; }});
    register_timed_hud(w, g);
}

}  // namespace game::timed
