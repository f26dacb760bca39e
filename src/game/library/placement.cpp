// Placing an imported chart on the highway by the same rule as the five songs: a note at time t
// stands where the tabs reach at t.
#include "game/library/placement.hpp"

#include <algorithm>
#include <cmath>

#include "game/core/layout.hpp"
#include "game/highway/lanes.hpp"

namespace game::library {

namespace {

double round_px(double x) { return std::round(x * 100.0) / 100.0; }
double x_at_ms(double ms) { return layout::note_x_for_seconds(ms / 1000.0); }

struct Laid {
    double x;
    int lane;
    int segments;  // 0: a normal note
    bool dropped = false;
};

enum class Kind { note, head, segment, end };
struct Entry {
    double x;
    int lane;
    Kind kind;
};

constexpr double end_after_last_s = 2.0;
constexpr double end_after_last_px = 60;
constexpr double room_beyond_end_px = 1000;

using Lanes = std::array<std::vector<Laid>, 5>;

// Each note where the tabs reach at its time, lane by lane; notes before the first moment a
// note can stand are counted and left out.
Lanes lay_out(const std::vector<ChartNote>& notes, double shift_ms, Thinning& c) {
    Lanes lanes;
    for (const ChartNote& n : notes) {
        if (n.lane < 0 || n.lane > 4) continue;
        const double ms = n.ms + shift_ms;
        if (!(ms >= first_note_ms)) {
            ++c.too_early;
            continue;
        }
        const double x = round_px(x_at_ms(ms));
        int segments = 0;
        if (n.sustain_ms > 0)
            segments = static_cast<int>(std::floor((x_at_ms(ms + n.sustain_ms) - x) / layout::sustain_step + 1e-9));
        lanes[static_cast<size_t>(n.lane)].push_back({x, n.lane, std::max(segments, 0)});
    }
    return lanes;
}

// One lane at a time: the next note must leave room to let go and press again after the note
// before it, and after the last segment of a long note.
void keep_gaps(Lanes& lanes, Thinning& c, double gap_px) {
    for (auto& lane : lanes) {
        Laid* prev = nullptr;
        for (Laid& cur : lane) {
            if (prev) {
                const double end = prev->x + prev->segments * layout::sustain_step;
                if (cur.x - end < gap_px) {
                    if (prev->segments > 0 && cur.x - prev->x >= gap_px) {
                        prev->segments = static_cast<int>(
                            std::floor((cur.x - gap_px - prev->x) / layout::sustain_step + 1e-9));
                        ++c.sustains_shortened;
                    } else {
                        cur.dropped = true;
                        ++c.too_close;
                        continue;
                    }
                }
            }
            prev = &cur;
        }
    }
}

// The kept notes and their segments in the order the room places them: along the highway, then
// by lane.
std::vector<Entry> entries_of(const Lanes& lanes, Thinning& c) {
    std::vector<Entry> entries;
    for (const auto& lane : lanes)
        for (const Laid& n : lane) {
            if (n.dropped) continue;
            entries.push_back({n.x, n.lane, n.segments > 0 ? Kind::head : Kind::note});
            for (int k = 1; k <= n.segments; ++k)
                entries.push_back({round_px(n.x + k * layout::sustain_step), n.lane, Kind::segment});
            ++c.notes;
            if (n.segments > 0) ++c.long_notes;
            c.segments += n.segments;
        }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.lane != b.lane) return a.lane < b.lane;
        return a.kind < b.kind;
    });
    return entries;
}

// The flawless score: every note and segment, and each milestone the combo meets exactly after a
// moment (a chord raises the combo at once and may step over one). Counts the chords and gives
// the place of the last entry.
double flawless_score(const std::vector<Entry>& entries, Thinning& c, double& last_x) {
    double score = 70.0 * c.segments;
    int combo = 0, awarded = 0;
    last_x = 0;
    for (size_t i = 0; i < entries.size();) {
        if (entries[i].kind == Kind::segment) {
            last_x = std::max(last_x, entries[i].x);
            ++i;
            continue;
        }
        const double x = entries[i].x;
        int in_moment = 0;
        for (size_t j = i; j < entries.size() && entries[j].x == x; ++j)
            if (entries[j].kind != Kind::segment) ++in_moment;
        if (in_moment > 1) ++c.chords;
        combo += in_moment;
        score += 70.0 * in_moment;
        for (int k = awarded + 1; k <= 13; ++k)
            if (combo == 20 * k && awarded == k - 1) {
                awarded = k;
                score += 1000.0 * k;
            }
        last_x = std::max(last_x, x);
        while (i < entries.size() && entries[i].x == x) {
            last_x = std::max(last_x, entries[i].x);
            ++i;
        }
    }
    return score;
}

}  // namespace

PlacedChart place_notes(const std::vector<ChartNote>& notes, double shift_ms, double audio_ms, double gap_px) {
    PlacedChart out;
    Thinning& c = out.counts;
    Lanes lanes = lay_out(notes, shift_ms, c);
    keep_gaps(lanes, c, gap_px);
    const std::vector<Entry> entries = entries_of(lanes, c);
    double last_x = 0;
    out.flawless_score = flawless_score(entries, c, last_x);

    double end_s = layout::seconds_for_note_x(entries.empty() ? x_at_ms(first_note_ms) : last_x) + end_after_last_s;
    if (audio_ms > 0) end_s = std::min(end_s, audio_ms / 1000.0);
    out.end_x = std::max(round_px(layout::note_x_for_seconds(end_s)), last_x + end_after_last_px);
    out.room_width = std::max(out.end_x + room_beyond_end_px, 2000.0);

    out.instances.reserve(entries.size() + 1);
    for (const Entry& e : entries) {
        const Lane& lane = lane_table[static_cast<size_t>(e.lane)];
        const char* kind = e.kind == Kind::note ? lane.normal_note : e.kind == Kind::head ? lane.long_head : lane.sustain;
        out.instances.push_back({kind, e.x, layout::lane_y[static_cast<size_t>(e.lane)]});
    }
    out.instances.push_back({"obj_pindah_room", out.end_x, layout::lane_y[2]});
    return out;
}

}  // namespace game::library
