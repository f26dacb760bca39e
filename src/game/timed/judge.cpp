// The timed judge's rules.
#include "game/timed/judge.hpp"

#include <algorithm>
#include <cmath>

namespace game::timed {

// Judges timed presses against a song's notes and keeps the run's score, combo and counts. A press
// first goes through advance, which turns overdue notes into misses; then it picks a note and
// hands it to judge, which settles it and records a long one as held. hold_frame pays a held note
// frame by frame until its tail or a release. Times must not run backwards, since the cursors over
// the time-sorted notes only move forward. flawless_score plays the notes through a Judge of its
// own, so it follows the same rules.
const char* word_name(Word w) {
    switch (w) {
        case Word::perfect: return "perfect";
        case Word::great: return "great";
        case Word::good: return "good";
        case Word::miss: return "miss";
    }
    return "miss";
}

// The bounds are inclusive and the side is ignored: a press exactly good_ms early or late is still
// good, in step with the window test in press and the strict comparison in advance.
Word word_for(double offset_ms) {
    const double d = std::fabs(offset_ms);
    if (d <= perfect_ms) return Word::perfect;
    if (d <= great_ms) return Word::great;
    if (d <= good_ms) return Word::good;
    return Word::miss;
}

double points_for(Word w) {
    switch (w) {
        case Word::perfect: return perfect_points;
        case Word::great: return great_points;
        case Word::good: return good_points;
        case Word::miss: return 0;
    }
    return 0;
}

// Whole-number division makes the steps: a combo of notes_per_step - 1 still gives 1.
int multiplier_for(int combo) { return std::min(max_multiplier, 1 + std::max(combo, 0) / notes_per_step); }

// state_ is sized from notes_, not from the parameter already moved from, so the class must
// declare notes_ before state_.
Judge::Judge(std::vector<Note> notes) : notes_(std::move(notes)), state_(notes_.size(), State::waiting) {
    by_time_.resize(notes_.size());
    for (size_t i = 0; i < notes_.size(); ++i) by_time_[i] = static_cast<int>(i);
    // A note of a lane that does not exist can never be pressed: it is left out of the lanes and
    // passes as a miss like any note nobody played.
    std::stable_sort(by_time_.begin(), by_time_.end(),
                     [this](int a, int b) { return notes_[static_cast<size_t>(a)].ms < notes_[static_cast<size_t>(b)].ms; });
    // Filling the lanes in time order leaves each one sorted, which press needs to stop its search
    // early.
    for (int i : by_time_) {
        const int lane = notes_[static_cast<size_t>(i)].lane;
        if (lane >= 0 && lane <= open_lane) by_lane_[static_cast<size_t>(lane)].push_back(i);
    }
}

// Expects a waiting note and does not check: a settled one would be counted twice. A miss with an
// offset is a press made too early; one without is a note that passed.
Judgement Judge::judge(int note, Word w, std::optional<double> offset_ms) {
    const Note& n = notes_[static_cast<size_t>(note)];
    Judgement j{.lane = n.lane, .note = note, .word = w, .offset_ms = offset_ms};
    if (w == Word::miss) {
        state_[static_cast<size_t>(note)] = State::missed;
        combo_ = 0;
        if (offset_ms)
            ++counts_.early_miss;
        else
            ++counts_.miss;
    } else {
        state_[static_cast<size_t>(note)] = State::hit;
        // The note is scored at the multiplier the run had earned before it.
        j.points = points_for(w) * multiplier_for(combo_);
        score_ += j.points;
        ++combo_;
        longest_ = std::max(longest_, combo_);
        if (w == Word::perfect) ++counts_.perfect;
        if (w == Word::great) ++counts_.great;
        if (w == Word::good) ++counts_.good;
        // An open note is held under open_lane whichever lane pressed it, so that is the lane to
        // release.
        if (n.is_long() && n.lane >= 0 && n.lane <= open_lane) held_[static_cast<size_t>(n.lane)] = note;
    }
    j.combo = combo_;
    j.multiplier = multiplier_for(combo_);
    j.score = score_;
    if (n.lane >= 0 && n.lane <= open_lane) {
        const auto& lane = by_lane_[static_cast<size_t>(n.lane)];
        size_t& next = next_[static_cast<size_t>(n.lane)];
        while (next < lane.size() && state_[static_cast<size_t>(lane[next])] != State::waiting) ++next;
    }
    return j;
}

std::vector<Judgement> Judge::advance(double ms) {
    std::vector<Judgement> out;
    // The first note not yet overdue ends the loop, as those after it are no earlier; notes
    // already hit are stepped over.
    for (; next_miss_ < by_time_.size(); ++next_miss_) {
        const int i = by_time_[next_miss_];
        if (!(notes_[static_cast<size_t>(i)].ms + good_ms < ms)) break;
        if (state_[static_cast<size_t>(i)] == State::waiting) out.push_back(judge(i, Word::miss, std::nullopt));
    }
    return out;
}

// Misses due by now come first in the result and break the combo before the press is scored. With
// no note in reach the press adds nothing.
std::vector<Judgement> Judge::press(int lane, double ms) {
    std::vector<Judgement> out = advance(ms);
    if (lane < 0 || lane >= lanes) return out;
    // The unhit note nearest in time within the good window, of the lane's own and the open
    // notes; on a tie the earlier one, which would pass first (the lane's own at one time).
    std::optional<int> nearest;
    double nearest_d = 0;
    std::optional<int> next_after;
    for (const int from : {lane, open_lane}) {
        const auto& order = by_lane_[static_cast<size_t>(from)];
        for (size_t k = next_[static_cast<size_t>(from)]; k < order.size(); ++k) {
            const int i = order[k];
            if (state_[static_cast<size_t>(i)] != State::waiting) continue;
            const double d = ms - notes_[static_cast<size_t>(i)].ms;
            // Noted before the range check below, so this note may lie beyond early_miss_ms and is
            // tested again at the end.
            if (d < 0 && (!next_after || notes_[static_cast<size_t>(i)].ms < notes_[static_cast<size_t>(*next_after)].ms))
                next_after = i;
            if (-d > early_miss_ms) break;
            const bool earlier = nearest && notes_[static_cast<size_t>(i)].ms < notes_[static_cast<size_t>(*nearest)].ms;
            // For a press at 1000 ms with notes at 990 and 1010 both in the window, the one at 990
            // wins, whichever list it is in.
            if (std::fabs(d) <= good_ms && (!nearest || std::fabs(d) < nearest_d || (std::fabs(d) == nearest_d && earlier))) {
                nearest = i;
                nearest_d = std::fabs(d);
            }
        }
    }
    if (nearest) {
        const double d = ms - notes_[static_cast<size_t>(*nearest)].ms;
        out.push_back(judge(*nearest, word_for(d), d));
    } else if (next_after) {
        const double d = ms - notes_[static_cast<size_t>(*next_after)].ms;
        // The note is still more than good_ms away, so the press spends it as a miss and it cannot
        // be hit later.
        if (-d <= early_miss_ms) out.push_back(judge(*next_after, Word::miss, d));
    }
    return out;
}

void Judge::release(int lane) {
    if (lane >= 0 && lane <= open_lane) held_[static_cast<size_t>(lane)].reset();
}

// Pays per call, not per elapsed time, so call it once a frame for each lane.
double Judge::hold_frame(int lane, double ms) {
    if (lane < 0 || lane > open_lane) return 0;
    std::optional<int>& held = held_[static_cast<size_t>(lane)];
    if (!held) return 0;
    const Note& n = notes_[static_cast<size_t>(*held)];
    double points = 0;
    // A hair of slack, so that a frame level with the head or the tail counts as it should
    // whatever the rounding of the frames' times.
    constexpr double slack_ms = 1e-3;
    // With a head at 1000, a tail at 1100 and frames 20 ms apart, the frame at 1000 pays nothing
    // and the five from 1020 to 1100 pay.
    if (ms > n.ms + slack_ms && ms <= n.tail_ms + slack_ms) {
        points = sustain_points_per_frame * multiplier();
        score_ += points;
    }
    if (ms >= n.tail_ms - slack_ms) held.reset();
    return points;
}

std::optional<int> Judge::next_note(int lane) const {
    if (lane < 0 || lane > open_lane) return std::nullopt;
    const auto& order = by_lane_[static_cast<size_t>(lane)];
    const size_t next = next_[static_cast<size_t>(lane)];
    if (next >= order.size()) return std::nullopt;
    return order[next];
}

std::optional<int> Judge::holding(int lane) const {
    if (lane < 0 || lane > open_lane) return std::nullopt;
    return held_[static_cast<size_t>(lane)];
}

// True at once for a song without notes, and possibly while a last long note is still held.
bool Judge::finished() const {
    return std::all_of(state_.begin(), state_.end(), [](State s) { return s != State::waiting; });
}

// Bounds are inclusive: 750 against a flawless 1000 earns four stars.
int stars_for(double score, double flawless) {
    if (!(flawless > 0) || !(score > 0)) return 0;
    int n = 0;
    for (double bound : {0.20, 0.40, 0.60, 0.75, 0.90})
        if (score >= bound * flawless) ++n;
    return n;
}

double flawless_score(const std::vector<Note>& notes, double frame_ms) {
    // A frame length of zero would keep the loop below from ever ending.
    if (notes.empty() || !(frame_ms > 0)) return 0;
    Judge judge(notes);
    std::vector<int> order(notes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return notes[static_cast<size_t>(a)].ms < notes[static_cast<size_t>(b)].ms; });
    double last = 0;
    for (const Note& n : notes) last = std::max(last, std::max(n.ms, n.tail_ms));
    // Frames stand on the grid the song's frames stand on (whole frames from the highway's start):
    // each frame presses what falls due in it, then holds what is held.
    size_t next = 0;
    // With 40 ms frames and a first note at 1010, this starts at frame 25 (1000 ms), and frame 26
    // presses the note.
    const long first = static_cast<long>(std::floor(notes[static_cast<size_t>(order[0])].ms / frame_ms));
    for (long k = first; k * frame_ms <= last + frame_ms; ++k) {
        const double t = static_cast<double>(k) * frame_ms;
        while (next < order.size() && notes[static_cast<size_t>(order[next])].ms <= t) {
            const Note& n = notes[static_cast<size_t>(order[next])];
            // Pressing at the note's own time, not the frame's, makes the offset zero. Open notes
            // go through lane 0; if that lane has a note at the same time, the two presses take
            // one each.
            judge.press(n.lane == open_lane ? 0 : n.lane, n.ms);
            ++next;
        }
        for (int lane = 0; lane <= open_lane; ++lane) judge.hold_frame(lane, t);
    }
    return judge.score();
}

}  // namespace game::timed
