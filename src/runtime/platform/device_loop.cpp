// The window's and the page's loops around the frame step.
#include "runtime/platform/device_loop.hpp"

#include "runtime/json.hpp"
#include "runtime/platform/device_kit.hpp"
#include "runtime/platform/display_pacer.hpp"
#include "runtime/trace.hpp"

namespace rt {

DeviceFrames::DeviceFrames(DeviceKit& k, World& w, double now_s, std::vector<double> reading_bounds_fps)
    : kit(k), world(w), pacer(now_s, std::move(reading_bounds_fps)) {}

bool DeviceFrames::step(FrameInput in, std::string& error) {
    std::vector<InputEvent> more = std::move(in.events);
    in.events = kit.input.take_events();
    in.events.insert(in.events.end(), more.begin(), more.end());
    in.input_time_seconds = kit.input.taken_at_seconds();
    in.measured_fps = pacer.measured_fps();
    return step_frame(world, std::move(in), error);
}

void DeviceFrames::shown(double now_s) {
    if (std::optional<DrawSchedule::Counts> n = schedule.drawn(now_s))
        world.trace().event("draw", [&](JsonWriter& w) {
            w.field("drawn", static_cast<double>(n->drawn)).field("logic", static_cast<double>(n->logic));
        });
}

std::string run_window(DeviceKit& kit, World& world, const WindowRun& o) {
    const double started_s = monotonic_seconds();
    DeviceFrames frames(kit, world, started_s, o.reading_bounds_fps);
    DisplayPacer display(kit.context->window());
    double logic_due_s = started_s;
    auto shown = [&](double now_s) {
        if (o.frame_times_ms) o.frame_times_ms->push_back((now_s - started_s) * 1000);
        frames.shown(now_s);
    };
    std::string error;
    long f = 0;
    // One logic frame; false when the run is to stop (the window closed, a screenshot failed).
    auto logic_frame = [&](bool draw) {
        frames.pacer.frame_started(monotonic_seconds());
        const DeviceKit::Events events = kit.poll_events();
        if (events.quit) {
            world.end_game();
            return false;
        }
        // The frame after the window lost the foreground sees the system's pause.
        FrameInput in{.draw = draw, .left_foreground = events.left_foreground};
        o.plan.mark(f, in);
        if (!frames.step(std::move(in), error)) return false;
        ++f;
        return true;
    };
    // Without smooth motion each logic frame is shown on its own deadline, as frames are shown on
    // the display's ticks with smooth motion.
    OnTimePresenter on_time(started_s);
    while (o.plan.runs(f, world)) {
        if (!o.smooth()) {
            display.set_vsync(false);
            on_time.wait_to_start(logic_due_s, frame_seconds(world));
            if (!logic_frame(true)) break;
            const double waited_s = on_time.present_at(*kit.context, logic_due_s);
            const double now_s = monotonic_seconds();
            shown(now_s);
            logic_due_s = frames.finished(now_s, world.target_fps(), waited_s);
            frames.schedule.logic_ran(logic_due_s, 1.0 / frame_seconds(world));
            continue;
        }
        display.set_vsync(true);
        // Every logic frame due by the time this drawing is shown (a few at most: the pacer starts
        // afresh when far behind).
        // The governor measures a logic frame with the drawing that follows it, as without
        // smooth motion, so that it reads the same device either way.
        bool stop = false, ran = false;
        for (int n = 0; n < 4 && o.plan.runs(f, world) && display.shows_at(monotonic_seconds()) >= logic_due_s; ++n) {
            if (ran) logic_due_s = frames.finished(monotonic_seconds(), world.target_fps());
            const double slot_s = logic_due_s;
            if (!logic_frame(false)) {
                stop = true;
                break;
            }
            ran = true;
            frames.schedule.logic_ran(slot_s, 1.0 / frame_seconds(world));
        }
        if (stop || world.ended()) break;
        // What the frame shows is the room at the moment it is shown.
        world.draw_ahead(frames.schedule.ahead_at(display.shows_at(monotonic_seconds())));
        const double waited_s = display.present(*kit.context);
        shown(monotonic_seconds());
        if (ran) logic_due_s = frames.finished(monotonic_seconds(), world.target_fps(), waited_s);
        display.wait();
    }
    return error;
}

PageLoop::PageLoop(DeviceKit& kit, World& world, double (*now_s)(), std::vector<double> reading_bounds_fps,
                   int fixed_frames)
    : now_s_(now_s),
      frames_(kit, world, now_s(), std::move(reading_bounds_fps)),
      clock_(fixed_frames),
      fixed_(fixed_frames > 0) {}

int PageLoop::animation_frame(bool smooth) {
    World& world = frames_.world;
    const DeviceKit::Events events = frames_.kit.poll_events();
    if (events.quit) {
        world.end_game();
        return -1;
    }
    if (events.left_foreground) pause_pending_ = true;
    const int n = clock_.frames_due(now_s_(), world.target_fps());
    // Smooth motion: every animation frame draws the room as it stands at that moment, carried on
    // from its last logic frame;
    // without it, the last logic frame run draws itself. A fixed clock draws logic frames, as
    // tests expect.
    smooth = smooth && !fixed_;
    for (int i = 0; i < n && !world.ended(); ++i) logic_frame(!smooth && i == n - 1);
    if (smooth && !world.ended()) {
        world.draw_ahead(clock_.ahead(world.target_fps()));
        frames_.kit.context->present();
    } else if (n > 0 && !world.ended()) {
        frames_.kit.context->present();
    }
    return n;
}

void PageLoop::hidden() {
    pause_pending_ = true;
    // Fingers on the glass as the page goes are never lifted as far as the page can tell.
    frames_.kit.input.release_all_fingers();
    logic_frame(false);
    clock_.restart();
}

void PageLoop::inject(std::vector<std::vector<InputEvent>> frames) {
    for (std::vector<InputEvent>& f : frames) pending_.push_back(std::move(f));
}

void PageLoop::logic_frame(bool draw) {
    FrameInput in{.draw = draw, .left_foreground = pause_pending_};
    if (!pending_.empty()) {
        in.events = std::move(pending_.front());
        pending_.pop_front();
    }
    pause_pending_ = false;
    frames_.pacer.frame_started(now_s_());
    std::string error;
    frames_.step(std::move(in), error);  // the page takes no screenshots
    frames_.pacer.frame_finished(now_s_(), 1.0 / frame_seconds(frames_.world));
}

}  // namespace rt
