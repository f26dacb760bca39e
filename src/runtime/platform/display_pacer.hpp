// Showing drawn frames at the display's refresh: ticks at the display's rate, counted from a base
// time so that they never drift, and vsync on as well where the system has it. A display without
// vsync (a virtual one) takes a frame at every tick; behind a swap that waits for the display the
// tick only keeps the loop from drawing faster than the display shows.
#pragma once

struct SDL_Window;

namespace rt {

namespace gfx {
class GlContext;
}

class DisplayPacer {
public:
    explicit DisplayPacer(SDL_Window* window);
    void set_vsync(bool on);
    void present(gfx::GlContext& context);
    // Until the next tick. Logic frames that fall due meanwhile run at the tick, as they would
    // behind a swap that waits for the display.
    void wait() const;
    double refresh_hz() const { return refresh_hz_; }

private:
    double refresh_hz_ = 60;
    bool vsync_ = false;
    double base_s_ = 0;
    long ticks_ = 0;
};

}  // namespace rt
