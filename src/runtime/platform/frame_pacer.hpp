// Pacing the windowed loop at the target frame rate, and measuring the rate the device reaches.
// Deadlines are counted from a base time (base + k / fps) so that rounding never drifts; the base
// is set again when the target changes or when the loop has fallen a few frames behind.
#pragma once
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace rt {

// The frame rate the device reaches: the median of the frames' own times (their work, drawing and
// presenting, not the pacer's wait) over the last two seconds. A median ignores a stall, however
// long; and the reading crosses one of the given bounds only once the median has stayed across it
// for a second, so that a reader choosing by those bounds does not change its mind on one hitch or
// flicker on a rate that sits near a bound. Within the same bounds the reading follows the median.
class FrameRateMeter {
public:
    explicit FrameRateMeter(std::vector<double> bounds_fps = {}, double initial_fps = 60);
    // A frame ended at `end_s` (seconds of a monotonic clock) after `frame_s` seconds of its own.
    void add_frame(double end_s, double frame_s);
    double reading() const { return reading_; }

    static constexpr double window_s = 2.0;
    static constexpr double hold_s = 1.0;
    static constexpr size_t max_samples = 2048;  // two seconds at 1000 fps
    static constexpr double max_fps = 1000;

private:
    bool across_a_bound(double fps) const;

    std::vector<double> bounds_;
    struct Sample {
        double end_s, frame_s;
    };
    std::deque<Sample> samples_;
    std::vector<double> sorted_;  // scratch for the median
    double reading_;
    bool holding_ = false;
    double across_since_s_ = 0;
};

// How long before a frame is due to be shown its work should start: the longest work of the last
// second's frames and a margin, at most one frame. A frame whose drawing is finished early waits
// for its moment, so frames are shown at the pacer's intervals rather than the drawing's, for
// only as much added latency as the work varies.
class WorkLead {
public:
    // A frame that ended at `end_s` took `work_s` from its start to its last pixel.
    void add(double end_s, double work_s);
    double lead_s(double period_s) const;

    static constexpr double window_s = 1.0;
    static constexpr double margin_s = 0.0015;

private:
    struct Sample {
        double end_s, work_s;
    };
    std::deque<Sample> longest_;  // falling work times: the front is the window's longest
};

class FramePacer {
public:
    // Times are seconds of a monotonic clock. `reading_bounds_fps`: see FrameRateMeter.
    explicit FramePacer(double now_s, std::vector<double> reading_bounds_fps = {})
        : base_s_(now_s), meter_(std::move(reading_bounds_fps)) {}
    // The frame's work starts.
    void frame_started(double now_s) { started_s_ = now_s; }
    // The frame's work is done and it is shown, after `waited_s` of waiting for its moment
    // (not counted as its own time); returns the time at which the next frame is due.
    double frame_finished(double now_s, double target_fps, double waited_s = 0);
    // The meter's reading: 60 before the first frame.
    double measured_fps() const { return meter_.reading(); }

    static constexpr int late_frames_before_rebase = 3;

private:
    double base_s_;
    double base_fps_ = 0;
    long frames_since_base_ = 0;
    double started_s_ = 0;
    FrameRateMeter meter_;
};

// Waits until the monotonic time `deadline_s` (SDL's performance counter): sleeps until just
// before it, then spins for the last `max_spin_s` at most, so that a frame starts on time without
// burning a core. A sleep that wakes early sleeps again; one that wakes late returns at once.
void wait_until(double deadline_s);
constexpr double max_spin_s = 0.0002;
// The same on any clock (`now` in seconds; `sleep` for a number of seconds), for tests.
template <class Now, class Sleep>
void wait_until(double deadline_s, Now&& now, Sleep&& sleep) {
    for (double left = deadline_s - now(); left > max_spin_s; left = deadline_s - now()) sleep(left - max_spin_s);
    while (now() < deadline_s) {
    }
}
// SDL's performance counter in seconds.
double monotonic_seconds();

}  // namespace rt
