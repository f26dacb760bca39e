// Drawn frames at the display's refresh.
#include "runtime/platform/display_pacer.hpp"

#include <SDL.h>

#include "runtime/gfx/gl_context.hpp"
#include "runtime/platform/frame_pacer.hpp"

namespace rt {

DisplayPacer::DisplayPacer(SDL_Window* window) {
    SDL_DisplayMode mode;
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        refresh_hz_ = mode.refresh_rate;
}

void DisplayPacer::set_vsync(bool on) {
    if (on == vsync_) return;
    vsync_ = on;
    // Adaptive vsync where there is one: a late frame is shown at once rather than a whole
    // refresh later.
    if (on && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!on) SDL_GL_SetSwapInterval(0);
}

void DisplayPacer::present(gfx::GlContext& context) {
    context.present();
    const double now = monotonic_seconds();
    const double period = 1.0 / refresh_hz_;
    ++ticks_;
    // Far behind (a stall, a slow frame): count again from now rather than rush frames.
    if (base_s_ == 0 || now - (base_s_ + ticks_ * period) > 2 * period) {
        base_s_ = now;
        ticks_ = 1;
    }
}

void DisplayPacer::wait() const { wait_until(base_s_ + ticks_ / refresh_hz_); }

}  // namespace rt
