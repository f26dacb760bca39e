// Pacing the windowed loop at the target frame rate, and measuring the rate the device could reach.
// Deadlines are counted from a base time (base + k / fps) so that rounding never drifts; the base
// is set again when the target changes or when the loop has fallen a few frames behind.
#pragma once
#include <array>
#include <cstddef>

namespace rt {

class FramePacer {
public:
    // Times are seconds of a monotonic clock.
    explicit FramePacer(double now_s) : base_s_(now_s) {}
    // The frame's work starts.
    void frame_started(double now_s) { started_s_ = now_s; }
    // The frame's work is done; returns the time at which the next frame should start.
    double frame_finished(double now_s, double target_fps);
    // 1 / the mean time the recent frames' work took; `fallback` before the first frame.
    double measured_fps(double fallback = 60) const;

    static constexpr int late_frames_before_rebase = 3;
    static constexpr size_t window = 30;
    static constexpr double max_measured_fps = 1000;

private:
    double base_s_;
    double base_fps_ = 0;
    long frames_since_base_ = 0;
    double started_s_ = 0;
    std::array<double, window> work_s_{};
    size_t samples_ = 0;
};

// Waits until the monotonic time `deadline_s` (SDL's performance counter): sleeps for the bulk,
// then spins for the last millisecond at most.
void wait_until(double deadline_s);
// SDL's performance counter in seconds.
double monotonic_seconds();

}  // namespace rt
