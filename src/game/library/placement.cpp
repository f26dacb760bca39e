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

// Each note where the tabs reach at its time, in the chart's order; notes before the first moment
// a note can stand are counted and left out.
std::vector<Laid> lay_out(const std::vector<ChartNote>& notes, double shift_ms, Thinning& c) {
    std::vector<Laid> laid;
    laid.reserve(notes.size());
    for (const ChartNote& n : notes) {
        if (n.lane < 0 || (n.lane > 4 && n.lane != open_lane)) continue;
        const double ms = n.ms + shift_ms;
        if (!(ms >= first_note_ms)) {
            ++c.too_early;
            continue;
        }
        const double x = round_px(x_at_ms(ms));
        int segments = 0;
        if (n.sustain_ms > 0)
            segments = static_cast<int>(std::floor((x_at_ms(ms + n.sustain_ms) - x) / layout::sustain_step + 1e-9));
        laid.push_back({x, n.lane, std::max(segments, 0)});
    }
    return laid;
}

// Lane by lane: the next note must leave room to let go and press again after the note before it,
// and after the last segment of a long note. An open note may be played with any lane, so it
// stands in every lane here: it needs that room after each lane's note before it, and each lane's
// next note needs it after the open note.
void keep_gaps(std::vector<Laid>& laid, Thinning& c, double gap_px) {
    std::array<Laid*, 5> prev{};
    auto end_of = [](const Laid& n) { return n.x + n.segments * layout::sustain_step; };
    auto shorten = [&](Laid& n, double before_x) {
        n.segments = static_cast<int>(std::floor((before_x - gap_px - n.x) / layout::sustain_step + 1e-9));
        ++c.sustains_shortened;
    };
    for (Laid& cur : laid) {
        if (cur.lane != open_lane) {
            Laid*& p = prev[static_cast<size_t>(cur.lane)];
            if (p && cur.x - end_of(*p) < gap_px) {
                if (p->segments > 0 && cur.x - p->x >= gap_px) {
                    shorten(*p, cur.x);
                } else {
                    cur.dropped = true;
                    ++c.too_close;
                    continue;
                }
            }
            p = &cur;
            continue;
        }
        // The notes before it that crowd it, each once (one open note may stand before it in
        // every lane): it stays only if every one can be shortened to make room.
        std::vector<Laid*> crowding;
        bool fits = true;
        for (Laid* p : prev) {
            if (!p || cur.x - end_of(*p) >= gap_px || std::find(crowding.begin(), crowding.end(), p) != crowding.end())
                continue;
            if (p->segments > 0 && cur.x - p->x >= gap_px)
                crowding.push_back(p);
            else
                fits = false;
        }
        if (!fits) {
            cur.dropped = true;
            ++c.too_close;
            continue;
        }
        for (Laid* p : crowding) shorten(*p, cur.x);
        prev.fill(&cur);
    }
}

// The kept notes and their segments in the order the room places them: along the highway, then
// by lane (the open note after the lanes).
std::vector<Entry> entries_of(const std::vector<Laid>& laid, Thinning& c) {
    std::vector<Entry> entries;
    for (const Laid& n : laid) {
        if (n.dropped) continue;
        entries.push_back({n.x, n.lane, n.segments > 0 ? Kind::head : Kind::note});
        for (int k = 1; k <= n.segments; ++k)
            entries.push_back({round_px(n.x + k * layout::sustain_step), n.lane, Kind::segment});
        ++c.notes;
        if (n.lane == open_lane) ++c.opens;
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
    std::vector<Laid> laid = lay_out(notes, shift_ms, c);
    keep_gaps(laid, c, gap_px);
    const std::vector<Entry> entries = entries_of(laid, c);
    double last_x = 0;
    out.flawless_score = flawless_score(entries, c, last_x);

    double end_s = layout::seconds_for_note_x(entries.empty() ? x_at_ms(first_note_ms) : last_x) + end_after_last_s;
    if (audio_ms > 0) end_s = std::min(end_s, audio_ms / 1000.0);
    out.end_x = std::max(round_px(layout::note_x_for_seconds(end_s)), last_x + end_after_last_px);
    out.room_width = std::max(out.end_x + room_beyond_end_px, 2000.0);

    out.instances.reserve(entries.size() + 1);
    for (const Entry& e : entries) {
        if (e.lane == open_lane) {
            const char* kind = e.kind == Kind::note   ? open_note.normal_note
                               : e.kind == Kind::head ? open_note.long_head
                                                      : open_note.sustain;
            out.instances.push_back({kind, e.x, layout::lane_y[middle_lane]});
            continue;
        }
        const Lane& lane = lane_table[static_cast<size_t>(e.lane)];
        const char* kind = e.kind == Kind::note ? lane.normal_note : e.kind == Kind::head ? lane.long_head : lane.sustain;
        out.instances.push_back({kind, e.x, layout::lane_y[static_cast<size_t>(e.lane)]});
    }
    out.instances.push_back({"obj_pindah_room", out.end_x, layout::lane_y[2]});
    return out;
}

}  // namespace game::library
