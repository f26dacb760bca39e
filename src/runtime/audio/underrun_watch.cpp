// The watch over the mixer's callbacks: late ones counted against the stream's clock.
#include "runtime/audio/underrun_watch.hpp"

#include <algorithm>

namespace rt {

// Both inputs are raised to at least 1, so the divisions here and in on_callback are defined. A
// buffer of 480 frames at 48000 gives a period of 0.01 seconds.
UnderrunWatch::UnderrunWatch(int buffer_frames, int rate, UnderrunWatchRules rules)
    : period_seconds_(static_cast<double>(std::max(buffer_frames, 1)) / std::max(rate, 1)),
      rate_(std::max(rate, 1)),
      rules_(rules) {
    // on_callback looks back this many entries in late_times_, so the count may not exceed the
    // ring's size.
    rules_.late_callbacks_to_give_up =
        std::clamp(rules_.late_callbacks_to_give_up, 1, static_cast<int>(late_times_.size()));
}

bool UnderrunWatch::on_callback(double now_seconds, int frames) {
    frames = std::max(frames, 0);
    // A callback hard on the heels of the one before belongs to its burst.
    const bool burst_start = !started_ || now_seconds - last_seconds_ >= period_seconds_ / 2;
    if (!started_) {
        started_ = true;
        first_seconds_ = now_seconds;
    }
    last_seconds_ = now_seconds;
    if (burst_start) {
        last_burst_frames_ = burst_frames_;
        burst_frames_ = 0;
    }
    burst_frames_ += frames;
    // Taken before this call's frames are added: at 1.5 seconds with 48000 frames mixed at 48000
    // Hz it is 0.5. It holds steady while callbacks keep pace and grows by whatever time is lost.
    const double behind = now_seconds - static_cast<double>(frames_mixed_) / rate_;
    frames_mixed_ += frames;

    if (gave_up_ || !burst_start || now_seconds - first_seconds_ < rules_.warm_up_seconds) return false;
    if (!clock_set_) {
        restart_clock(now_seconds, behind);
        return false;
    }
    // A device may fetch several buffers at once, so a delay of up to one burst is not late.
    const double slack = static_cast<double>(std::max(last_burst_frames_, frames)) / rate_;
    if (behind - clock() <= slack) {
        take_into_clock(now_seconds, behind);
        return false;
    }
    const int ring = static_cast<int>(late_times_.size());
    late_times_[static_cast<size_t>(late_total_ % ring)] = now_seconds;
    ++late_total_;
    const int need = rules_.late_callbacks_to_give_up;
    if (late_total_ >= need) {
        // The need-th latest entry: with 5 late in all and 3 needed, index 2.
        const double oldest = late_times_[static_cast<size_t>((late_total_ - need) % ring)];
        gave_up_ = now_seconds - oldest <= rules_.give_up_window_seconds;
    }
    // Starts from the new delay, so the same gap is not counted again at the next callback.
    restart_clock(now_seconds, behind);
    return true;
}

void UnderrunWatch::restart_clock(double now_seconds, double behind_seconds) {
    clock_set_ = true;
    half_started_seconds_ = now_seconds;
    older_half_min_ = newer_half_min_ = behind_seconds;
}

void UnderrunWatch::take_into_clock(double now_seconds, double behind_seconds) {
    // Keeping a minimum for each half window lets old values expire, so the clock can follow slow
    // drift.
    if (now_seconds - half_started_seconds_ >= rules_.clock_window_seconds / 2) {
        older_half_min_ = newer_half_min_;
        newer_half_min_ = behind_seconds;
        half_started_seconds_ = now_seconds;
    } else {
        newer_half_min_ = std::min(newer_half_min_, behind_seconds);
    }
}

double UnderrunWatch::clock() const { return std::min(older_half_min_, newer_half_min_); }

}  // namespace rt
