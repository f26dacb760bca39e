// Drawing at the display's refresh between logic frames that run at the target rate: how far the
// moment of a drawing stands past the last logic frame, and the once-a-second count of frames
// drawn and logic frames run.
#pragma once
#include <optional>

namespace rt {

class DrawSchedule {
public:
    struct Counts {
        long drawn = 0, logic = 0;
    };

    // A logic frame has run in the slot that began at `slot_s` (seconds of a monotonic clock) and
    // lasts 1 / `fps`.
    void logic_ran(double slot_s, double fps);
    // 0 at the start of the last logic frame's slot (and before any), 1 at its end and after: how
    // far past the last logic frame a drawing at `now_s` shows the room.
    double ahead_at(double now_s) const;
    // A frame was drawn at `now_s`. Once a second has passed since the last report (or the first
    // frame), the counts of that second, which then start again.
    std::optional<Counts> drawn(double now_s);
    // The same report at `now_s` without a drawing: a screen that stands still draws nothing for
    // seconds, and its seconds are still told.
    std::optional<Counts> passed(double now_s);

private:
    double slot_s_ = 0, fps_ = 0;
    bool started_ = false;
    double second_from_s_ = 0;
    Counts counts_;
};

}  // namespace rt
