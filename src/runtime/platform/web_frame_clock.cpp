// Whole logic frames out of the animation frames' time.
#include "runtime/platform/web_frame_clock.hpp"

#include <algorithm>
#include <cmath>

namespace rt {

int WebFrameClock::frames_due(double now_s, double target_fps) {
    if (fixed_ > 0) return fixed_;
    if (!(target_fps > 0)) target_fps = 30;
    if (!started_) {
        // The first callback draws at once, then time counts from it.
        started_ = true;
        last_s_ = now_s;
        banked_s_ = 0;
        return 1;
    }
    double gap = now_s - last_s_;
    last_s_ = now_s;
    if (!(gap > 0)) return 0;  // a clock that stood still or went back
    banked_s_ += std::min(gap, max_gap_s);
    const double frame_s = 1.0 / target_fps;
    // A callback a hair early still takes its frame: the display's rate jitters by microseconds
    // around the frame length, and a 60 Hz display must give a 30 fps game every second callback.
    const double slack_s = std::min(0.002, frame_s * 0.1);
    int n = static_cast<int>(std::floor((banked_s_ + slack_s) / frame_s));
    n = std::clamp(n, 0, max_frames_per_callback);
    banked_s_ -= n * frame_s;  // at most the slack below zero: paid back by the next callbacks
    if (n == max_frames_per_callback) banked_s_ = std::min(banked_s_, frame_s);
    return n;
}

double WebFrameClock::ahead(double target_fps) const {
    if (fixed_ > 0 || !started_) return 0;
    if (!(target_fps > 0)) target_fps = 30;
    return std::clamp(banked_s_ * target_fps, 0.0, 1.0);
}

}  // namespace rt
