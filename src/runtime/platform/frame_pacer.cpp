// Frame pacing with deadlines from a base time, and the measured frame rate.
#include "runtime/platform/frame_pacer.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace rt {

FrameRateMeter::FrameRateMeter(std::vector<double> bounds_fps, double initial_fps)
    : bounds_(std::move(bounds_fps)), reading_(initial_fps) {}

bool FrameRateMeter::across_a_bound(double fps) const {
    // A median sitting exactly on a bound has not crossed it.
    for (double b : bounds_)
        if ((fps > b && !(reading_ > b)) || (fps < b && !(reading_ < b))) return true;
    return false;
}

void FrameRateMeter::add_frame(double end_s, double frame_s) {
    samples_.push_back({end_s, std::max(0.0, frame_s)});
    while (samples_.size() > max_samples || (samples_.size() > 1 && samples_.front().end_s <= end_s - window_s))
        samples_.pop_front();
    sorted_.clear();
    for (const Sample& s : samples_) sorted_.push_back(s.frame_s);
    // The upper median: of two middle frames the slower one, so that half of the window running
    // slow is enough to count.
    const auto mid = sorted_.begin() + static_cast<std::ptrdiff_t>(sorted_.size() / 2);
    std::nth_element(sorted_.begin(), mid, sorted_.end());
    const double median_fps = *mid > 1.0 / max_fps ? 1.0 / *mid : max_fps;
    if (!across_a_bound(median_fps)) {
        reading_ = median_fps;
        holding_ = false;
        return;
    }
    if (!holding_) {
        holding_ = true;
        across_since_s_ = end_s;
    }
    if (end_s - across_since_s_ >= hold_s) {
        reading_ = median_fps;
        holding_ = false;
    }
}

void WorkLead::add(double end_s, double work_s) {
    while (!longest_.empty() && longest_.back().work_s <= work_s) longest_.pop_back();
    longest_.push_back({end_s, work_s});
    while (longest_.front().end_s <= end_s - window_s) longest_.pop_front();
}

double WorkLead::lead_s(double period_s) const {
    if (!(period_s > 0)) return 0;
    if (longest_.empty()) return period_s;
    return std::clamp(longest_.front().work_s + margin_s, 0.0, period_s);
}

double FramePacer::frame_finished(double now_s, double target_fps, double waited_s) {
    meter_.add_frame(now_s, now_s - started_s_ - waited_s);
    if (!(target_fps > 0)) target_fps = 30;
    if (target_fps != base_fps_) {
        // A new rate counts from the start of this frame.
        base_fps_ = target_fps;
        base_s_ = started_s_;
        frames_since_base_ = 0;
    }
    ++frames_since_base_;
    double next = base_s_ + static_cast<double>(frames_since_base_) / target_fps;
    if (now_s - next > late_frames_before_rebase / target_fps) {
        // Far behind (a stall, a debugger, a slow device): start counting again from now rather
        // than rushing frames to catch up.
        base_s_ = now_s;
        frames_since_base_ = 0;
        next = now_s;
    }
    return next;
}

double monotonic_seconds() {
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

void wait_until(double deadline_s) {
    wait_until(deadline_s, monotonic_seconds, [](double seconds) {
        // nanosleep underneath: it wakes within tens of microseconds on an idle system, where
        // SDL_Delay counts whole milliseconds.
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    });
}

}  // namespace rt
