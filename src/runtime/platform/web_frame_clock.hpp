// How many logic frames each of the browser's animation frames runs. The browser calls back at
// the display's rate (60, 90, 120 Hz...), the game runs at its own target rate: time is
// accumulated and whole logic frames are taken from it. Nothing here calls the browser, so the
// arithmetic is the same (and tested) on every platform.
#pragma once

namespace rt {

class WebFrameClock {
public:
    // A gap longer than this (a blocking alert, a hidden tab, a slow device) is not caught up:
    // the game goes on from where it was rather than rushing frames.
    static constexpr double max_gap_s = 0.25;
    // Never more logic frames than this in one animation frame, whatever the gap.
    static constexpr int max_frames_per_callback = 4;

    // `fixed_frames_per_callback` > 0 runs that many logic frames in every animation frame,
    // whatever the time (a fast-forward for tests); 0 follows the clock.
    explicit WebFrameClock(int fixed_frames_per_callback = 0) : fixed_(fixed_frames_per_callback) {}

    // An animation frame at time `now_s` (seconds of a monotonic clock), with the game's target
    // rate: the number of logic frames to run now.
    int frames_due(double now_s, double target_fps);
    // How far the last callback stood into the logic frame after the last one run, 0 to 1: how
    // far past that frame a drawing then shows the room. 0 (the last frame as it stands) when the
    // clock is fixed.
    double ahead(double target_fps) const;
    // Forget the time since the last call (the page was hidden): the next callback starts afresh.
    void restart() { started_ = false; }

private:
    int fixed_;
    bool started_ = false;
    double last_s_ = 0;
    double banked_s_ = 0;  // time not yet spent on whole frames
};

}  // namespace rt
