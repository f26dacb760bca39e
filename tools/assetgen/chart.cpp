// Turning a score's cues into a chart: choose the moments, then lanes, chords and long notes.
#include "chart.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <map>
#include <stdexcept>

#include "game/core/layout.hpp"

namespace chart {

namespace {

const char* normal_names[5] = {"obj_green", "obj_red", "obj_yellow", "obj_blue", "obj_orange"};
const char* head_names[5] = {"hijau_panjang", "merah_panjang", "kuning_panjang", "biru_panjang", "orange_panjang"};
const char* segment_names[5] = {"garis_hijau", "garis_merah", "garis_kuning", "garis_biru", "garis_orange"};

constexpr double same_lane_gap_px = 18;  // 0.3 s between two presses of one lane
constexpr double lead_in_s = 2.0;        // no note in the music's first seconds
constexpr double repeat_lane_s = 0.3;    // one lane pressed twice: at least this far apart
constexpr double phrase_gap_s = 0.9;     // after a rest this long the lanes start again from the pitch

struct Moment {
    double t = 0, len_s = 0, beat = 0;
    int midi = 0;
    bool lead = false, riff = false, accent_cue = false, fill_cue = false;
    bool accent = false;  // a chord candidate
    bool crash = false;   // a section's downbeat crash: the widest chord
    bool hold = false;
    double hold_end_t = 0;  // where the last segment may lie
};

double round_px(double x) { return std::round(x * 100.0) / 100.0; }

int segments_for(double t, double end_t) {
    const double x0 = round_px(layout::note_x_for_seconds(t));
    const double x1 = layout::note_x_for_seconds(end_t);
    return static_cast<int>(std::floor((x1 - x0) / layout::sustain_step + 1e-9));
}

bool on_grid(double beat, double grid) {
    const double q = beat / grid;
    return std::fabs(q - std::round(q)) < 1e-6;
}

// The cues of one part of the score as moments: cues at one instant make one moment, and the
// lead's pitch wins over a riff's.
std::vector<Moment> moments_of(const music::Score& score, const music::Part& part, const music::ChartStyle& style) {
    std::map<long long, Moment> by_time;
    const double end = part.beat + part.beats;
    for (const music::Cue& c : score.cues) {
        if (c.beat < part.beat - 1e-9 || c.beat >= end - 1e-9) continue;
        if (c.extra && !style.extra_cues) continue;
        const long long key = std::llround(c.beat * 960.0);
        Moment& m = by_time[key];
        m.beat = c.beat;
        m.t = score.seconds(c.beat);
        if (c.accent) m.accent = true;
        switch (c.kind) {
        case music::CueKind::lead:
            if (!m.lead || score.seconds(c.len) > m.len_s) {
                m.lead = true;
                m.midi = c.midi;
                m.len_s = score.seconds(c.len);
            }
            break;
        case music::CueKind::riff:
            m.riff = true;
            if (!m.lead) {
                m.midi = c.midi;
                m.len_s = score.seconds(c.len);
            }
            break;
        case music::CueKind::accent:
            m.accent_cue = true;
            if (c.accent) m.accent = m.crash = true;
            break;
        case music::CueKind::fill: m.fill_cue = true; break;
        }
    }
    std::vector<Moment> out;
    for (auto& [key, m] : by_time) {
        (void)key;
        out.push_back(m);
    }
    return out;
}

// The style one part is charted in: thinner where the music plays softly, denser where it plays
// hardest.
music::ChartStyle style_for(const music::Part& part, const music::ChartStyle& style) {
    music::ChartStyle s = style;
    if (style.thin_below > 0 && part.energy < style.thin_below - 1e-6) {
        s.riff_grid *= 2;
        s.riff_grid_alone *= 2;
        s.accents = s.fills = false;
        s.chord_grid = 0;
        s.beat_triads = false;
        s.min_gap_s = style.min_gap_s >= 0.3 ? 0.45 : style.min_gap_s * 1.25;
    } else if (style.dense_from <= 0 || part.energy < style.dense_from - 1e-6) {
        s.beat_triads = false;
    } else {
        // a level that charts no riff under the tune takes it on the beats where the tune rests
        s.riff_grid = s.riff_grid > 0 ? std::max(0.25, s.riff_grid / 2) : 1.0;
        if (s.riff_grid_alone > 0) s.riff_grid_alone = std::max(0.25, s.riff_grid_alone / 2);
        s.fills = true;
        if (style.dense_chord_grid > 0) s.chord_grid = style.dense_chord_grid;
        // the easiest levels may come a little closer together
        if (style.min_gap_s >= 0.3) s.min_gap_s = 0.25;
    }
    return s;
}

bool conflicts(const Moment& a, const Moment& b, const music::ChartStyle& style) {
    const double g = style.min_gap_s;
    if (style.holds_block) {
        const double a_end = a.hold ? a.hold_end_t : a.t;
        const double b_end = b.hold ? b.hold_end_t : b.t;
        return !(b.t >= a_end + g - 1e-9 || a.t >= b_end + g - 1e-9);
    }
    return std::fabs(a.t - b.t) < g - 1e-9;
}

// The moments one part's chart plays: the lead first, then the riff or arpeggio where the style
// takes it, then the drum accents, each kept apart from what is already taken.
std::vector<Moment> choose(const music::Score& score, const music::Part& part, const music::ChartStyle& style) {
    std::vector<Moment> all = moments_of(score, part, style);
    // Nothing in the last moments of a part, so that parts never crowd each other and each is
    // charted the same wherever it stands.
    const double part_end_t = score.seconds(part.beat + part.beats);
    const double tail_s = std::max(style.min_gap_s, same_lane_gap_px * layout::seconds_per_pixel + 0.01);
    // a long note ends a little before the next note; when others may be played while it is held,
    // only just before
    const double release = style.holds_block ? std::max(style.min_gap_s, repeat_lane_s) : 0.15;
    std::vector<Moment> taken;
    auto fits = [&](const Moment& m) {
        if (m.t < lead_in_s || m.t > part_end_t - tail_s + 1e-9) return false;
        for (const Moment& c : taken)
            if (conflicts(c, m, style)) return false;
        return true;
    };
    // lead notes, held ones as long notes
    for (Moment m : all) {
        if (!m.lead) continue;
        if (m.len_s * score.bpm / 60.0 >= style.hold_min_beats - 1e-9) {
            m.hold_end_t = std::min(m.t + m.len_s - release, part_end_t - tail_s - release);
            m.hold = segments_for(m.t, m.hold_end_t) >= 2;
        }
        if (fits(m)) taken.push_back(m);
    }
    auto lead_sounds = [&](double t) {
        for (const Moment& m : all)
            if (m.lead && m.t <= t + 1e-9 && t < m.t + m.len_s - 1e-9) return true;
        return false;
    };
    const bool has_lead = std::any_of(all.begin(), all.end(), [](const Moment& m) { return m.lead; });
    const double grid = !has_lead && style.riff_grid_alone > 0 ? style.riff_grid_alone : style.riff_grid;
    if (grid > 0)
        for (const Moment& m : all)
            if (m.riff && !m.lead && on_grid(m.beat - part.beat, grid) &&
                (style.riffs_under_lead || !lead_sounds(m.t)) && fits(m))
                taken.push_back(m);
    if (style.accents)
        for (const Moment& m : all)
            if (m.accent_cue && !m.lead && !m.riff && fits(m)) taken.push_back(m);
    if (style.fills)
        for (const Moment& m : all)
            if (m.fill_cue && !m.accent_cue && !m.lead && !m.riff && fits(m)) taken.push_back(m);
    std::sort(taken.begin(), taken.end(), [](const Moment& a, const Moment& b) { return a.t < b.t; });
    return taken;
}

struct Placed {
    Moment m;
    int lane = 0;
    std::vector<int> partners;  // the other lanes of a chord
    int part = -1;
};

// Lanes for one part: the first note of a phrase stands where its pitch lies in the part's range,
// and from there the lanes follow the melody's contour: up a lane for a step up, two for a leap,
// the same lane for the same pitch when there is time to press it again.
std::vector<Placed> lay_out(const std::vector<Moment>& ms, const music::ChartStyle& style, int part) {
    const int top = std::clamp(style.lanes, 1, 5) - 1;
    int lo = 127, hi = 0;
    for (const Moment& m : ms)
        if (m.midi) {
            lo = std::min(lo, m.midi);
            hi = std::max(hi, m.midi);
        }
    if (hi - lo < 7) {
        const int mid = (lo + hi) / 2;
        lo = mid - 4;
        hi = mid + 4;
    }
    std::vector<Placed> out;
    double free_from[5] = {-1e9, -1e9, -1e9, -1e9, -1e9};
    int prev_lane = top / 2, prev_midi = -1, run = 0, run_dir = 0;
    double prev_t = -100;
    for (const Moment& m : ms) {
        const double x = round_px(layout::note_x_for_seconds(m.t));
        auto is_free = [&](int lane) { return lane >= 0 && lane <= top && free_from[lane] <= x + 1e-9; };
        int lane = prev_lane, dir = 0;
        const bool fresh = prev_midi < 0 || m.t - prev_t > phrase_gap_s;
        if (m.midi == 0) {
            // a drum accent: the lane of the note before, or its neighbour when that is too soon
            if (m.t - prev_t < repeat_lane_s || !is_free(lane)) lane = prev_lane < top ? prev_lane + 1 : prev_lane - 1;
        } else if (fresh) {
            lane = static_cast<int>(std::lround(top * double(m.midi - lo) / double(hi - lo)));
        } else {
            const int dp = m.midi - prev_midi;
            dir = dp > 0 ? 1 : dp < 0 ? -1 : 0;
            int step = std::abs(dp) >= 7 ? 2 : std::abs(dp) >= 5 && top >= 4 ? 2 : dp != 0 ? 1 : 0;
            // a staircase longer than six lanes is broken by a leap
            if (step == 1 && run_dir == dir && run >= 6) step = 2;
            lane = prev_lane + dir * step;
            if (dir != 0 && (lane < 0 || lane > top)) lane = std::clamp(lane, 0, top);
            if (dir == 0 && m.t - prev_t < repeat_lane_s - 1e-9)
                lane = prev_lane == top ? top - 1 : prev_lane == 0 ? 1 : prev_lane + (m.midi % 2 ? 1 : -1);
        }
        lane = std::clamp(lane, 0, top);
        if (lane == prev_lane && m.t - prev_t < repeat_lane_s - 1e-9) lane = prev_lane < top ? prev_lane + 1 : prev_lane - 1;
        if (!is_free(lane)) {
            int found = -1;
            for (int d = 1; d <= top && found < 0; ++d) {
                const int first = dir >= 0 ? lane + d : lane - d, second = dir >= 0 ? lane - d : lane + d;
                if (is_free(first) && !(first == prev_lane && m.t - prev_t < repeat_lane_s)) found = first;
                else if (is_free(second) && !(second == prev_lane && m.t - prev_t < repeat_lane_s)) found = second;
            }
            if (found < 0) continue;  // no lane free: leave this moment out
            lane = found;
        }
        Placed p{m, lane, {}, part};
        const bool on_chord_grid = style.chord_grid > 0 && on_grid(m.beat, style.chord_grid);
        const bool wants_chord = style.chords >= 2 && top >= 2 &&
                                 ((m.midi == 0 && (m.crash || style.chords >= 3)) ||
                                  (m.accent && (style.lead_chords || !m.lead)) ||
                                  (on_chord_grid && (m.lead || (style.grid_chords_riffs && m.riff))));
        if (wants_chord) {
            // the busiest levels hit the bars' downbeats and the accents with three lanes
            // a downbeat's or a beat's three lanes only where the next note leaves time to move on,
            // so that the lanes beside it do not push the tune's next step off its contour
            const size_t at = static_cast<size_t>(&m - ms.data());
            const bool room_after = at + 1 >= ms.size() || ms[at + 1].t - m.t >= repeat_lane_s - 1e-9;
            if (style.chords >= 3 && (m.crash || (style.grid_chords_riffs && m.accent) ||
                                      (room_after && style.downbeat_triads && on_grid(m.beat, 4)) ||
                                      (room_after && style.beat_triads && m.lead && on_grid(m.beat, 1)))) {
                const int c = std::clamp(lane, 1, top - 1);
                for (int q : {c - 1, c, c + 1})
                    if (q != lane) p.partners.push_back(q);
            } else {
                const std::array<int, 4> apart = {lane + 2, lane - 2, lane + 1, lane - 1};
                // the neighbour away from where the tune goes next, so that its next step is free
                const int next_midi = at + 1 < ms.size() ? ms[at + 1].midi : 0;
                const bool next_up = next_midi > 0 && m.midi > 0 && next_midi > m.midi;
                // (with chords_clear_of_tune only that one: in a run of steps the other is where the
                // tune goes, and a chord there would push its next note off the contour)
                const bool next_down = next_midi > 0 && m.midi > 0 && next_midi < m.midi;
                const bool one_side = style.chords_clear_of_tune && (next_up || next_down);
                const std::array<int, 4> beside = next_up ? std::array<int, 4>{lane - 1, one_side ? -1 : lane + 1, -1, -1}
                                                          : std::array<int, 4>{lane + 1, one_side ? -1 : lane - 1, -1, -1};
                for (int q : style.adjacent_chords ? beside : apart)
                    if (q >= 0 && q <= top && (!style.adjacent_chords || is_free(q))) {
                        p.partners.push_back(q);
                        break;
                    }
            }
            for (int q : p.partners)
                if (!is_free(q)) p.partners.clear();
        }
        // the run of one-lane steps in one direction
        const int moved = lane - prev_lane;
        if (std::abs(moved) == 1 && !fresh) {
            const int d = moved > 0 ? 1 : -1;
            run = run_dir == d ? run + 1 : 1;
            run_dir = d;
        } else {
            run = 0;
            run_dir = 0;
        }
        double last = x;
        if (m.hold) last = round_px(x + segments_for(m.t, m.hold_end_t) * layout::sustain_step);
        free_from[lane] = last + same_lane_gap_px;
        for (int q : p.partners) free_from[q] = x + same_lane_gap_px;
        out.push_back(p);
        prev_lane = lane;
        if (m.midi) prev_midi = m.midi;
        prev_t = m.t;
    }
    return out;
}

}  // namespace

const char* kind_name(const Entry& e) {
    switch (e.kind) {
    case Kind::normal: return normal_names[e.lane];
    case Kind::head: return head_names[e.lane];
    case Kind::segment: return segment_names[e.lane];
    case Kind::end: return "obj_pindah_room";
    }
    return "";
}

void score_chart(Chart& c) {
    // Notes reached in the same frame are the ones at the same X (chords); each such group raises the
    // combo at once, and the milestone watcher sees the combo after every group.
    std::vector<std::vector<int>> groups;  // lanes per group
    std::vector<double> xs;
    for (const Entry& e : c.entries) {
        if (e.kind != Kind::normal && e.kind != Kind::head) continue;
        if (!xs.empty() && xs.back() == e.x) groups.back().push_back(e.lane);
        else {
            xs.push_back(e.x);
            groups.push_back({e.lane});
        }
    }
    auto run = [&](bool miss_tenth) {
        long score = 70L * c.segments;
        int combo = 0, awarded = 0, index = 0;
        for (const auto& g : groups) {
            for (size_t k = 0; k < g.size(); ++k) {
                ++index;
                if (miss_tenth && index % 10 == 0) {
                    combo = 0;
                    awarded = 0;
                } else {
                    ++combo;
                    score += 70;
                }
            }
            for (int k = 1; k <= 13; ++k)
                if (combo == 20 * k && awarded == k - 1) {
                    ++awarded;
                    score += 1000L * k;
                }
            if (combo == 0) awarded = 0;
        }
        return score;
    };
    c.flawless = run(false);
    c.tenth_miss = run(true);
}

Figures figures(const Chart& c) {
    Figures f;
    f.notes = c.notes;
    f.segments = c.segments;
    std::vector<double> times;  // one per note, chords counted per note
    bool used[5] = {};
    double last_x = -1e9;
    int group = 0;
    for (const Entry& e : c.entries) {
        if (e.kind == Kind::head) ++f.long_notes;
        if (e.kind != Kind::normal && e.kind != Kind::head) continue;
        used[e.lane] = true;
        times.push_back(layout::seconds_for_note_x(e.x));
        if (e.x == last_x) {
            ++group;
            if (group == 2) ++f.chords;
            if (group == 3) ++f.three_chords;
        } else {
            group = 1;
        }
        last_x = e.x;
    }
    for (bool u : used) f.lanes_used += u;
    if (times.empty()) return f;
    f.first_note_s = times.front();
    f.span_s = times.back() - times.front();
    f.per_second = f.span_s > 0 ? times.size() / f.span_s : 0;
    size_t best = 0;
    for (size_t i = 0, j = 0; i < times.size(); ++i) {
        while (times[i] - times[j] >= 2.0 - 1e-9) ++j;
        best = std::max(best, i - j + 1);
    }
    f.peak_2s = best / 2.0;
    // the longest rest: from a note (or the end of its tail) to the next note
    double busy_until = -1e9;
    std::vector<std::pair<double, double>> spans;  // start, end of every note with its tail
    for (const Entry& e : c.entries) {
        if (e.kind == Kind::end) continue;
        const double t = layout::seconds_for_note_x(e.x);
        if (e.kind == Kind::segment) {
            if (!spans.empty()) spans.back().second = std::max(spans.back().second, t);
            continue;
        }
        spans.push_back({t, t});
    }
    std::sort(spans.begin(), spans.end());
    for (const auto& [a, b] : spans) {
        if (busy_until > -1e8) f.longest_rest_s = std::max(f.longest_rest_s, a - busy_until);
        busy_until = std::max(busy_until, b);
    }
    return f;
}

Chart build(const music::Score& score, const music::ChartStyle& style) {
    if (score.cues.empty()) throw std::runtime_error(score.name + ": no cues to chart");
    std::vector<music::Part> parts = score.parts;
    if (parts.empty()) parts.push_back({0, score.beats, "all"});

    // Every part on its own; a part that repeats takes its first chart again, shifted, and keeps
    // whatever a later repeat adds.
    std::vector<Placed> placed;
    std::map<std::string, std::vector<Placed>> first_of;
    std::map<std::string, double> first_t;
    for (size_t k = 0; k < parts.size(); ++k) {
        const music::Part& part = parts[k];
        const music::ChartStyle part_style = style_for(part, style);
        std::vector<Placed> here = lay_out(choose(score, part, part_style), part_style, static_cast<int>(k));
        auto it = first_of.find(part.name);
        if (it == first_of.end()) {
            first_of[part.name] = here;
            first_t[part.name] = score.seconds(part.beat);
        } else {
            // the earlier chart, moved here; of this part's own chart only what fits between its notes
            const double shift = score.seconds(part.beat) - first_t[part.name];
            std::vector<Placed> merged;
            for (Placed p : it->second) {
                p.m.t += shift;
                p.m.hold_end_t += shift;
                p.part = static_cast<int>(k);
                for (const Placed& q : here)
                    if (std::fabs(q.m.t - p.m.t) < 1e-6) p.m.t = q.m.t;
                merged.push_back(p);
            }
            for (const Placed& q : here) {
                bool ok = true;
                for (const Placed& p : merged) {
                    const double px = layout::note_x_for_seconds(p.m.t), qx = layout::note_x_for_seconds(q.m.t);
                    const double p_end = p.m.hold ? layout::note_x_for_seconds(p.m.hold_end_t) : px;
                    // every lane of the one against every lane of the other: chords on either side
                    bool same_lane = false;
                    for (int a : p.partners) same_lane = same_lane || a == q.lane;
                    for (int b : q.partners) {
                        same_lane = same_lane || b == p.lane;
                        for (int a : p.partners) same_lane = same_lane || a == b;
                    }
                    same_lane = same_lane || p.lane == q.lane;
                    if (conflicts(p.m, q.m, style) || (same_lane && qx < p_end + same_lane_gap_px + 10 && qx > px - same_lane_gap_px - 10)) {
                        ok = false;
                        break;
                    }
                }
                if (ok) merged.push_back(q);
            }
            std::sort(merged.begin(), merged.end(), [](const Placed& a, const Placed& b) { return a.m.t < b.m.t; });
            here = std::move(merged);
        }
        placed.insert(placed.end(), here.begin(), here.end());
    }

    // A chord must never step the combo over a milestone (19 to 21): the game checks the combo once
    // per frame and a milestone passed over is lost with all after it. Such a chord plays one note
    // less; in a repeat, which must keep every note of the first time, a chord before it in a part
    // heard for the first time gives up a note instead, taken from the chords since the last
    // milestone where there is one: one taken from further back moves that milestone's own count and
    // can set off another removal before it, and so on back through the song.
    {
        std::vector<bool> first_time(parts.size(), false);
        std::map<std::string, bool> seen;
        for (size_t k = 0; k < parts.size(); ++k) {
            first_time[k] = !seen[parts[k].name];
            seen[parts[k].name] = true;
        }
        // a repeat may take an added note (no later repeat must match it, and no removal, which
        // only takes from parts heard for the first time, can take it back)
        std::vector<bool> may_grow(parts.size(), false);
        for (size_t k = 0; k < parts.size(); ++k) may_grow[k] = !first_time[k];
        const int top = std::clamp(style.lanes, 1, 5) - 1;
        // a partner on a lane beside the note, where that lane is free around it
        auto add_partner = [&](size_t j) {
            Placed& p = placed[j];
            if (style.chords < 2 || top < 1 || p.m.hold) return false;
            const double x = round_px(layout::note_x_for_seconds(p.m.t));
            for (int q : {p.lane + 1, p.lane - 1}) {
                if (q < 0 || q > top || std::find(p.partners.begin(), p.partners.end(), q) != p.partners.end()) continue;
                // a third lane only where the style allows three-lane chords
                if (!p.partners.empty() && style.chords < 3) continue;
                bool free = true;
                for (const Placed& o : placed) {
                    const double ox = round_px(layout::note_x_for_seconds(o.m.t));
                    const double o_end = o.m.hold ? round_px(ox + segments_for(o.m.t, o.m.hold_end_t) * layout::sustain_step) : ox;
                    const bool on_q = o.lane == q || std::find(o.partners.begin(), o.partners.end(), q) != o.partners.end();
                    if (on_q && x > ox - same_lane_gap_px - 1e-9 && x < o_end + same_lane_gap_px + 1e-9) free = false;
                    if (!free) break;
                }
                if (free) {
                    p.partners.push_back(q);
                    return true;
                }
            }
            return false;
        };
        for (bool changed = true; changed;) {
            changed = false;
            int combo = 0;
            size_t since_milestone = 0;  // the first moment after the combo last reached a milestone
            for (size_t i = 0; i < placed.size() && !changed; ++i) {
                Placed& p = placed[i];
                const int after = combo + 1 + static_cast<int>(p.partners.size());
                if (after / 20 != combo / 20 && after % 20 != 0) {
                    if (!first_time[p.part]) {
                        // the nearest such chord since the last milestone
                        for (size_t j = i; j-- > since_milestone && !changed;)
                            if (first_time[placed[j].part] && !placed[j].partners.empty()) {
                                placed[j].partners.pop_back();
                                changed = true;
                            }
                        // else a note added beside one of a repeat since the last milestone, so that
                        // the combo reaches the milestone just before
                        for (size_t j = i; j-- > since_milestone && !changed;)
                            if (may_grow[placed[j].part] && add_partner(j)) changed = true;
                        // else, as a last resort, the nearest chord heard for the first time before
                        for (size_t j = since_milestone; j-- > 0 && !changed;)
                            if (first_time[placed[j].part] && !placed[j].partners.empty()) {
                                placed[j].partners.pop_back();
                                changed = true;
                            }
                    }
                    if (!changed) p.partners.pop_back();
                    changed = true;
                }
                combo += 1 + static_cast<int>(p.partners.size());
                if (combo / 20 != (combo - 1 - static_cast<int>(p.partners.size())) / 20) since_milestone = i + 1;
            }
        }
    }

    Chart c;
    for (const Placed& p : placed) {
        const double x = round_px(layout::note_x_for_seconds(p.m.t));
        c.entries.push_back({x, layout::lane_y[p.lane], p.lane, p.m.hold ? Kind::head : Kind::normal, p.m.t, p.m.midi,
                             p.part});
        ++c.notes;
        if (p.m.hold) {
            const int n = segments_for(p.m.t, p.m.hold_end_t);
            for (int k = 1; k <= n; ++k) {
                c.entries.push_back({round_px(x + k * layout::sustain_step), layout::lane_y[p.lane], p.lane,
                                     Kind::segment, p.m.t, p.m.midi, p.part});
                ++c.segments;
            }
        }
        for (int q : p.partners) {
            c.entries.push_back({x, layout::lane_y[q], q, Kind::normal, p.m.t, p.m.midi, p.part, true});
            ++c.notes;
        }
        if (!p.partners.empty()) ++c.chords;
    }
    if (c.entries.empty()) throw std::runtime_error(score.name + ": nothing to chart");

    // The end marker stands in the yellow lane a little after the music's last sound.
    double last_x = 0;
    for (const Entry& e : c.entries) last_x = std::max(last_x, e.x);
    const double end_t = std::min(layout::seconds_for_note_x(last_x) + 2.0, score.length_seconds());
    double end_x = std::max(round_px(layout::note_x_for_seconds(end_t)), last_x + 60);
    if (end_x >= layout::song_room_width - 100) throw std::runtime_error(score.name + ": the chart runs past the room");
    std::stable_sort(c.entries.begin(), c.entries.end(), [](const Entry& a, const Entry& b) {
        if (a.x != b.x) return a.x < b.x;
        return a.lane < b.lane;
    });
    c.entries.push_back({end_x, layout::lane_y[2], -1, Kind::end});
    score_chart(c);
    return c;
}

std::string to_ini(const Chart& c) {
    std::string out;
    auto num = [](double v) {
        char buf[64];
        if (v == std::floor(v) && std::fabs(v) < 1e15) {
            auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
            return std::string(buf, r.ptr);
        }
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, r.ptr);
    };
    for (size_t i = 0; i < c.entries.size(); ++i) {
        const Entry& e = c.entries[i];
        out += "[instance_" + std::to_string(i) + "]\n";
        out += std::string("name=") + kind_name(e) + "\n";
        out += "X=" + num(e.x) + "\n";
        out += "Y=" + num(e.y) + "\n";
    }
    return out;
}

}  // namespace chart
