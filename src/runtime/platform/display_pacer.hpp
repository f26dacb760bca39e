// Showing drawn frames at the display's refresh: ticks at the display's rate, counted from a base
// time so that they never drift, and vsync on as well where the system has it. Behind a swap that
// waits for the display the tick only keeps the loop from drawing faster than the display shows.
// A display without vsync (vsync refused, or a virtual display that states no refresh rate) shows a frame at every tick instead:
// each frame is shown on its tick (OnTimePresenter), so frames are shown at the display's
// intervals however long each one took to draw.
#pragma once
#include "runtime/platform/frame_pacer.hpp"

struct SDL_Window;

namespace rt {

namespace gfx {
class GlContext;
}

// A frame shown at a set moment rather than whenever its drawing ends: its work starts a lead
// before the moment (WorkLead), and the finished frame, drawn to its last pixel, waits for it, so
// that only the swap is left then.
class OnTimePresenter {
public:
    explicit OnTimePresenter(double now_s) : work_started_s_(now_s) {}
    // Until the work of a frame to be shown at `show_s` should start (frames `period_s` apart).
    void wait_to_start(double show_s, double period_s);
    // Finishes the drawn frame, waits for `show_s` and shows it; the seconds it waited.
    double present_at(gfx::GlContext& context, double show_s);

private:
    WorkLead lead_;
    double work_started_s_;
};

class DisplayPacer {
public:
    explicit DisplayPacer(SDL_Window* window);
    void set_vsync(bool on);
    // Shows the drawn frame; the seconds it waited for its tick.
    double present(gfx::GlContext& context);
    // Lets a tick pass with nothing new to show: waits for it as a swap would, and counts it.
    void pass();
    // Until the next frame's work should start. Logic frames that fall due meanwhile run then,
    // as they would behind a swap that waits for the display.
    void wait();
    // When a frame drawn now will be shown.
    double shows_at(double now_s) const;
    double refresh_hz() const { return refresh_hz_; }

private:
    bool shows_on_ticks() const { return !vsync_works_; }
    void count_tick();
    double next_tick_s() const;

    double refresh_hz_ = 60;
    bool refresh_known_ = false;
    bool vsync_ = false;
    bool vsync_works_ = false;
    double base_s_ = 0;
    long ticks_ = 0;
    OnTimePresenter on_time_;
};

}  // namespace rt
