// Drawn frames at the display's refresh.
#include "runtime/platform/display_pacer.hpp"

#include <SDL.h>

#include <algorithm>

#include "runtime/gfx/gl_context.hpp"

namespace rt {

void OnTimePresenter::wait_to_start(double show_s, double period_s) {
    wait_until(show_s - lead_.lead_s(period_s));
    work_started_s_ = monotonic_seconds();
}

double OnTimePresenter::present_at(gfx::GlContext& context, double show_s) {
    context.finish();
    const double drawn_s = monotonic_seconds();
    lead_.add(drawn_s, drawn_s - work_started_s_);
    wait_until(show_s);
    const double waited_s = std::max(0.0, monotonic_seconds() - drawn_s);
    context.present();
    return waited_s;
}

DisplayPacer::DisplayPacer(SDL_Window* window) : on_time_(monotonic_seconds()) {
    SDL_DisplayMode mode;
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        refresh_hz_ = mode.refresh_rate, refresh_known_ = true;
}

void DisplayPacer::set_vsync(bool on) {
    if (on == vsync_) return;
    vsync_ = on;
    // Adaptive vsync where there is one: a late frame is shown at once rather than a whole
    // refresh later.
    if (on && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!on) SDL_GL_SetSwapInterval(0);
    // A system without vsync refuses the interval and reads 0; a virtual display (one that states
    // no refresh rate) may take it and still swap at once.
    vsync_works_ = on && refresh_known_ && SDL_GL_GetSwapInterval() != 0;
}

double DisplayPacer::next_tick_s() const { return base_s_ == 0 ? 0 : base_s_ + ticks_ / refresh_hz_; }

double DisplayPacer::shows_at(double now_s) const {
    return shows_on_ticks() ? std::max(now_s, next_tick_s()) : now_s;
}

double DisplayPacer::present(gfx::GlContext& context) {
    double waited_s = 0;
    if (shows_on_ticks())
        waited_s = on_time_.present_at(context, next_tick_s());
    else
        context.present();
    count_tick();
    return waited_s;
}

void DisplayPacer::pass() {
    wait_until(next_tick_s());
    count_tick();
}

void DisplayPacer::count_tick() {
    const double now = monotonic_seconds();
    const double period = 1.0 / refresh_hz_;
    ++ticks_;
    // Far behind (a stall, a slow frame): count again from now rather than rush frames.
    if (base_s_ == 0 || now - (base_s_ + ticks_ * period) > 2 * period) {
        base_s_ = now;
        ticks_ = 1;
    }
}

void DisplayPacer::wait() {
    if (shows_on_ticks())
        on_time_.wait_to_start(next_tick_s(), 1.0 / refresh_hz_);
    else
        wait_until(next_tick_s());
}

}  // namespace rt
