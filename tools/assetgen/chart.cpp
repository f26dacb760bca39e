// Turning a score's cues into a chart: choose the moments, then lanes, chords and long notes.
#include "chart.hpp"

#include <algorithm>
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

constexpr double same_lane_gap_px = 16;  // 8 frames between two notes of one lane
constexpr double lead_in_s = 2.0;        // no note in the music's first seconds

struct Moment {
    double t = 0, len_s = 0, beat = 0;
    int midi = 0;
    bool lead = false, riff = false, accent_cue = false;
    bool accent = false;  // a chord candidate
    bool hold = false;
    double hold_end_t = 0;  // where the last segment may lie
    int priority = 0;
    int hold_segments = 0;
};

double round_px(double x) { return std::round(x * 100.0) / 100.0; }

int segments_for(double t, double end_t) {
    const double x0 = round_px(layout::note_x_for_seconds(t));
    const double x1 = layout::note_x_for_seconds(end_t);
    return static_cast<int>(std::floor((x1 - x0) / layout::sustain_step + 1e-9));
}

std::vector<Moment> moments_of(const music::Score& score, const music::ChartStyle& style) {
    // Cues at one instant make one moment; the lead's pitch wins over a riff's.
    std::map<long long, Moment> by_time;
    for (const music::Cue& c : score.cues) {
        const long long key = std::llround(c.beat * 960.0);
        Moment& m = by_time[key];
        m.beat = c.beat;
        m.t = score.seconds(c.beat);
        if (c.accent) m.accent = true;
        switch (c.kind) {
        case music::CueKind::lead:
            if (!m.lead || c.len > m.len_s) {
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
            if (c.accent) m.accent = true;
            break;
        }
    }
    std::vector<Moment> out;
    for (auto& [key, m] : by_time) {
        (void)key;
        const bool playable = m.lead || (m.riff && style.riffs) || (m.accent_cue && style.accents);
        // the player gets a moment once the highway starts moving before the first note arrives
        if (!playable || m.t < lead_in_s) continue;
        const double pos = std::fmod(m.beat, 4.0);
        int metric = 0;
        if (std::fabs(pos) < 1e-9) metric = 60;
        else if (std::fabs(pos - 2.0) < 1e-9) metric = 40;
        else if (std::fabs(pos - std::round(pos)) < 1e-9) metric = 30;
        else if (std::fabs(pos * 2 - std::round(pos * 2)) < 1e-9) metric = 15;
        m.priority = (m.lead ? 300 : m.riff ? 200 : 150) + metric +
                     static_cast<int>(10 * std::min(m.len_s * score.bpm / 60.0, 4.0)) + (m.accent ? 30 : 0);
        if (m.midi == 0) m.accent = m.accent || style.chords;  // a bare drum accent is played as a chord
        out.push_back(m);
    }
    return out;
}

struct Selection {
    std::vector<Moment> chosen;
};

bool conflicts(const Moment& a, const Moment& b, const music::ChartStyle& style) {
    const double g = style.min_gap_s;
    if (style.holds_block) {
        const double a_end = a.hold ? a.hold_end_t : a.t;
        const double b_end = b.hold ? b.hold_end_t : b.t;
        return !(b.t >= a_end + g - 1e-9 || a.t >= b_end + g - 1e-9);
    }
    return std::fabs(a.t - b.t) < g - 1e-9;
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

Chart build(const music::Score& score, const music::ChartStyle& style) {
    std::vector<Moment> all = moments_of(score, style);
    if (all.empty()) throw std::runtime_error(score.name + ": no cues to chart");

    // Long notes: the longest held lead notes, until the segment target is met.
    {
        const double release = std::max(style.min_gap_s, 0.3);
        std::vector<size_t> order;
        for (size_t i = 0; i < all.size(); ++i) {
            Moment& m = all[i];
            if (!m.lead || m.len_s * score.bpm / 60.0 < style.hold_min_beats - 1e-9) continue;
            m.hold_end_t = m.t + m.len_s - release;
            m.hold_segments = segments_for(m.t, m.hold_end_t);
            if (m.hold_segments >= 2) order.push_back(i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return all[a].hold_segments > all[b].hold_segments; });
        int total = 0;
        for (size_t i : order) {
            if (total >= style.target_segments) break;
            if (total + all[i].hold_segments > style.target_segments + 6) continue;
            all[i].hold = true;
            all[i].priority += 1000;
            total += all[i].hold_segments;
        }
    }

    // By priority; among equals in a spread order (the time rank with its bits reversed), so that a
    // chart that takes only some of a kind of moment takes them evenly over the whole song.
    auto spread = [](size_t i) {
        uint32_t v = static_cast<uint32_t>(i), r = 0;
        for (int b = 0; b < 16; ++b) r |= ((v >> b) & 1u) << (15 - b);
        return r;
    };
    std::vector<size_t> by_priority(all.size());
    for (size_t i = 0; i < all.size(); ++i) by_priority[i] = i;
    std::stable_sort(by_priority.begin(), by_priority.end(), [&](size_t a, size_t b) {
        if (all[a].priority != all[b].priority) return all[a].priority > all[b].priority;
        return spread(a) < spread(b);
    });

    int lo = 127, hi = 0;
    for (const Moment& m : all)
        if (m.lead) {
            lo = std::min(lo, m.midi);
            hi = std::max(hi, m.midi);
        }
    if (lo >= hi) {
        lo = 48;
        hi = 84;
    }

    Chart best;
    int want = style.target_notes;
    for (int attempt = 0; attempt < 40; ++attempt) {
        // choose moments by priority, keeping them apart
        std::vector<const Moment*> chosen;
        int count = 0;
        for (size_t i : by_priority) {
            if (count >= want) break;
            const Moment& m = all[i];
            bool ok = true;
            for (const Moment* c : chosen)
                if (conflicts(*c, m, style)) {
                    ok = false;
                    break;
                }
            if (!ok) continue;
            chosen.push_back(&m);
            count += (style.chords && m.accent) ? 2 : 1;
        }
        std::sort(chosen.begin(), chosen.end(), [](const Moment* a, const Moment* b) { return a->t < b->t; });

        // lanes
        Chart c;
        double free_from[5] = {-1e9, -1e9, -1e9, -1e9, -1e9};
        int prev_lane = 2, prev_midi = -1, combo = 0;
        double prev_t = -100;
        auto is_free = [&](int lane, double x) { return lane >= 0 && lane < 5 && free_from[lane] <= x + 1e-9; };
        for (const Moment* m : chosen) {
            const double x = round_px(layout::note_x_for_seconds(m->t));
            int lane;
            int dir = 0;
            if (m->midi == 0) lane = prev_lane;
            else if (prev_midi < 0 || m->t - prev_t > 1.2)
                lane = static_cast<int>(std::lround(4.0 * (m->midi - lo) / double(hi - lo)));
            else {
                const int dp = m->midi - prev_midi;
                dir = dp > 0 ? 1 : dp < 0 ? -1 : 0;
                lane = prev_lane + dir * (std::abs(dp) >= 5 ? 2 : dp != 0 ? 1 : 0);
                if (lane < 0) lane = prev_lane == 0 ? 1 : 0;
                if (lane > 4) lane = prev_lane == 4 ? 3 : 4;
            }
            lane = std::clamp(lane, 0, 4);
            if (!is_free(lane, x)) {
                int found = -1;
                for (int d = 1; d <= 4 && found < 0; ++d) {
                    const int first = dir >= 0 ? lane + d : lane - d, second = dir >= 0 ? lane - d : lane + d;
                    if (is_free(first, x)) found = first;
                    else if (is_free(second, x)) found = second;
                }
                if (found < 0) continue;  // no lane free: leave this moment out
                lane = found;
            }
            // a chord's second note, unless it would step the combo over a milestone
            int partner = -1;
            if (style.chords && m->accent && combo % 20 != 19) {
                const int tries[6] = {lane + 2, lane - 2, lane + 1, lane - 1, lane + 3, lane - 3};
                for (int p : tries)
                    if (p != lane && is_free(p, x)) {
                        partner = p;
                        break;
                    }
            }
            const bool hold = m->hold;
            c.entries.push_back({x, layout::lane_y[lane], lane, hold ? Kind::head : Kind::normal});
            double last = x;
            if (hold) {
                const int n = segments_for(m->t, m->hold_end_t);
                for (int k = 1; k <= n; ++k) {
                    last = round_px(x + k * layout::sustain_step);
                    c.entries.push_back({last, layout::lane_y[lane], lane, Kind::segment});
                    ++c.segments;
                }
            }
            free_from[lane] = last + same_lane_gap_px;
            ++c.notes;
            ++combo;
            if (partner >= 0) {
                c.entries.push_back({x, layout::lane_y[partner], partner, Kind::normal});
                free_from[partner] = x + same_lane_gap_px;
                ++c.notes;
                ++combo;
                ++c.chords;
            }
            prev_lane = lane;
            if (m->midi) prev_midi = m->midi;
            prev_t = m->t;
        }
        best = std::move(c);
        if (best.notes >= style.target_notes || count < want) break;
        want += style.target_notes - best.notes;
    }

    // The end marker stands in the yellow lane a little after the music's last sound.
    double last_x = 0;
    for (const Entry& e : best.entries) last_x = std::max(last_x, e.x);
    const double end_t = std::min(layout::seconds_for_note_x(last_x) + 2.0, score.length_seconds());
    double end_x = std::max(round_px(layout::note_x_for_seconds(end_t)), last_x + 60);
    if (end_x >= layout::song_room_width - 100) throw std::runtime_error(score.name + ": the chart runs past the room");
    std::stable_sort(best.entries.begin(), best.entries.end(), [](const Entry& a, const Entry& b) {
        if (a.x != b.x) return a.x < b.x;
        return a.lane < b.lane;
    });
    best.entries.push_back({end_x, layout::lane_y[2], -1, Kind::end});
    score_chart(best);
    return best;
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
