// Frame pacing with deadlines from a base time, and the measured frame rate.
#include "runtime/platform/frame_pacer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace rt {

double FramePacer::frame_finished(double now_s, double target_fps) {
    work_s_[samples_ % window] = std::max(0.0, now_s - started_s_);
    ++samples_;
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

double FramePacer::measured_fps(double fallback) const {
    const size_t n = std::min(samples_, window);
    if (n == 0) return fallback;
    double total = 0;
    for (size_t i = 0; i < n; ++i) total += work_s_[i];
    const double mean = total / static_cast<double>(n);
    return mean > 1.0 / max_measured_fps ? 1.0 / mean : max_measured_fps;
}

double monotonic_seconds() {
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

void wait_until(double deadline_s) {
    constexpr double spin_s = 0.001;
    double left = deadline_s - monotonic_seconds();
    while (left > spin_s) {
        SDL_Delay(static_cast<Uint32>(std::max(1.0, std::floor((left - spin_s) * 1000))));
        left = deadline_s - monotonic_seconds();
    }
    while (monotonic_seconds() < deadline_s) {
        // The last millisecond or less: SDL_Delay cannot be trusted to wake this precisely.
    }
}

}  // namespace rt
