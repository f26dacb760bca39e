// Drawing between logic frames: how far past the last one a drawing's moment stands, and the once-a-second counts.
#include "runtime/platform/draw_schedule.hpp"

#include <algorithm>

namespace rt {

void DrawSchedule::logic_ran(double slot_s, double fps) {
    slot_s_ = slot_s;
    fps_ = fps;
    counts_.logic += 1;
    if (!started_) {
        started_ = true;
        second_from_s_ = slot_s;
    }
}

double DrawSchedule::ahead_at(double now_s) const {
    if (fps_ <= 0) return 0;
    return std::clamp((now_s - slot_s_) * fps_, 0.0, 1.0);
}

std::optional<DrawSchedule::Counts> DrawSchedule::drawn(double now_s) {
    counts_.drawn += 1;
    return passed(now_s);
}

std::optional<DrawSchedule::Counts> DrawSchedule::passed(double now_s) {
    if (!started_) {
        started_ = true;
        second_from_s_ = now_s;
    }
    if (now_s - second_from_s_ < 1) return std::nullopt;
    const Counts out = counts_;
    counts_ = {};
    // The next second follows on from this one, so that a late frame does not shift every later
    // count; after a long stall (a window dragged, a debugger) it starts afresh.
    second_from_s_ += 1;
    if (now_s - second_from_s_ >= 1) second_from_s_ = now_s;
    return out;
}

}  // namespace rt
