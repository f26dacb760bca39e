// The windowed run: a 640 x 960 portrait window, real sound, keyboard, mouse and touch, frames
// paced at the target rate by a monotonic clock, each one run through the one frame step.
#include <SDL.h>

#include <fstream>

#include "app/app.hpp"
#include "game/ads/ads.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/json.hpp"
#include "runtime/platform/device_kit.hpp"
#include "runtime/platform/draw_schedule.hpp"
#include "runtime/platform/frame_pacer.hpp"
#include "runtime/platform/frame_step.hpp"
#include "runtime/trace.hpp"

namespace app {

namespace {

// Shows drawn frames at the display's refresh: ticks at the display's rate, counted from a base
// time so that they never drift, and vsync on as well where the system has it. A display without
// vsync (a virtual one) takes a frame at every tick; behind a swap that waits for the display the
// tick only keeps the loop from drawing faster than the display shows.
class DisplayPacer {
public:
    explicit DisplayPacer(SDL_Window* window) {
        SDL_DisplayMode mode;
        const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
            refresh_hz_ = mode.refresh_rate;
    }
    void set_vsync(bool on) {
        if (on == vsync_) return;
        vsync_ = on;
        // Adaptive vsync where there is one: a late frame is shown at once rather than a whole
        // refresh later.
        if (on && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        if (!on) SDL_GL_SetSwapInterval(0);
    }
    void present(rt::gfx::GlContext& context) {
        context.present();
        const double now = rt::monotonic_seconds();
        const double period = 1.0 / refresh_hz_;
        ++ticks_;
        // Far behind (a stall, a slow frame): count again from now rather than rush frames.
        if (base_s_ == 0 || now - (base_s_ + ticks_ * period) > 2 * period) {
            base_s_ = now;
            ticks_ = 1;
        }
    }
    // Until the next tick. Logic frames that fall due meanwhile run at the tick, as they would
    // behind a swap that waits for the display.
    void wait() const { rt::wait_until(base_s_ + ticks_ / refresh_hz_); }
    double refresh_hz() const { return refresh_hz_; }

private:
    double refresh_hz_ = 60;
    bool vsync_ = false;
    double base_s_ = 0;
    long ticks_ = 0;
};

}  // namespace

int run_windowed(const CommandLine& c, const Folders& folders) {
    if (int rc = check_files(c); rc != exit_done) return rc;
    rt::DeviceOptions o{.data_dir = folders.data, .storage_dir = folders.storage, .os = c.os};
    o.ads = c.ads.value_or(rt::AdsProvider::none);
    o.ad_fonts = game::stand_in_ad_fonts();
    o.trace_path = c.trace;
    o.audio_buffer_frames = c.audio_buffer_frames;
    std::string error;
    std::unique_ptr<rt::DeviceKit> kit = rt::DeviceKit::open(o, error);
    if (!kit) {
        const bool the_trace = error.rfind("--trace", 0) == 0;
        report(the_trace ? error : error + " (--headless runs without one)");
        return exit_failure;
    }
    if (!kit->warning.empty()) report("warning: " + kit->warning);

    rt::World world(kit->services(), c.seed);
    game::Game g;
    if (int rc = install_game(c, world, g); rc != exit_done) return rc;

    // Logic frames run at the target rate, paced by `pacer`. With smooth motion, frames are drawn
    // at the display's refresh in between, each showing the room part of the way from the frame
    // before the last to the last (World::draw_between); without it each logic frame draws itself
    // once. The logic frames, and so the trace, are the same either way.
    rt::FramePacer pacer(rt::monotonic_seconds(), game::songflow::governor_bounds_fps());
    rt::DrawSchedule schedule;
    DisplayPacer display(kit->context->window());
    std::vector<double> frame_times_ms;
    const double started_s = rt::monotonic_seconds();
    double logic_due_s = started_s;
    auto drawn = [&](double now_s) {
        if (!c.frame_times.empty()) frame_times_ms.push_back((now_s - started_s) * 1000);
        if (std::optional<rt::DrawSchedule::Counts> n = schedule.drawn(now_s))
            world.trace().event("draw", [&](rt::JsonWriter& w) {
                w.field("drawn", static_cast<double>(n->drawn)).field("logic", static_cast<double>(n->logic));
            });
    };
    long f = 0;
    auto more = [&] { return !world.ended() && (!c.frames || f < *c.frames); };
    // One logic frame; false when the run is to stop (the window closed, a screenshot failed).
    auto logic_frame = [&](bool draw, int& rc) {
        pacer.frame_started(rt::monotonic_seconds());
        const rt::DeviceKit::Events events = kit->poll_events();
        if (events.quit) {
            world.end_game();
            return false;
        }
        // The frame after the window lost the foreground sees the system's pause. A frame to be
        // saved is drawn as the logic frame it is.
        std::vector<std::string> shots = screenshots_at(c, f);
        rt::FrameInput in{.events = kit->input.take_events(),
                          .input_time_seconds = kit->input.taken_at_seconds(),
                          .draw = draw || !shots.empty(),
                          .measured_fps = pacer.measured_fps(),
                          .left_foreground = events.left_foreground,
                          .dump = c.dump_frames.count(f) > 0,
                          .screenshots = std::move(shots)};
        if (!rt::step_frame(world, std::move(in), error)) {
            report("--screenshot: " + error);
            rc = exit_failure;
            return false;
        }
        ++f;
        return true;
    };
    int rc = exit_done;
    while (more()) {
        if (!game::smooth_motion(g)) {
            display.set_vsync(false);
            if (!logic_frame(true, rc)) break;
            kit->context->present();
            drawn(rt::monotonic_seconds());
            logic_due_s = pacer.frame_finished(rt::monotonic_seconds(), world.target_fps());
            schedule.logic_ran(logic_due_s, 1.0 / rt::frame_seconds(world));
            rt::wait_until(logic_due_s);
            continue;
        }
        display.set_vsync(true);
        // Every logic frame due by now (a few at most: the pacer starts afresh when far behind).
        // The governor measures a logic frame with the drawing that follows it, as without
        // smooth motion, so that it reads the same device either way.
        bool stop = false, ran = false;
        for (int n = 0; n < 4 && more() && rt::monotonic_seconds() >= logic_due_s; ++n) {
            if (ran) logic_due_s = pacer.frame_finished(rt::monotonic_seconds(), world.target_fps());
            const double slot_s = logic_due_s;
            if (!logic_frame(false, rc)) {
                stop = true;
                break;
            }
            ran = true;
            schedule.logic_ran(slot_s, 1.0 / rt::frame_seconds(world));
        }
        if (stop || world.ended()) break;
        world.draw_between(schedule.blend_at(rt::monotonic_seconds()));
        display.present(*kit->context);
        drawn(rt::monotonic_seconds());
        if (ran) logic_due_s = pacer.frame_finished(rt::monotonic_seconds(), world.target_fps());
        display.wait();
    }
    if (!kit->trace.flush()) {
        report("--trace: cannot write '" + c.trace + "': " + kit->trace.error() + "; the cut trace is removed");
        kit->trace.discard();
        rc = exit_failure;
    }
    if (!c.frame_times.empty()) {
        std::ofstream out(c.frame_times, std::ios::trunc);
        for (double ms : frame_times_ms) out << ms << '\n';
        if (!out) report("--frame-times: cannot write '" + c.frame_times + "'");
    }
    return rc;
}

}  // namespace app
