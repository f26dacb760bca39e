// The window's and the page's loops around the frame step.
#include "runtime/platform/device_loop.hpp"

#include "runtime/json.hpp"
#include "runtime/platform/device_kit.hpp"
#include "runtime/platform/display_pacer.hpp"
#include "runtime/platform/shown_picture.hpp"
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

void DeviceFrames::shown(double now_s) { tell(schedule.drawn(now_s)); }

void DeviceFrames::passed(double now_s) { tell(schedule.passed(now_s)); }

void DeviceFrames::tell(std::optional<DrawSchedule::Counts> n) {
    if (n)
        world.trace().event("draw", [&](JsonWriter& w) {
            w.field("drawn", static_cast<double>(n->drawn)).field("logic", static_cast<double>(n->logic));
        });
}

namespace {

// The window's loop as it runs: its clocks, the picture on the screen and the frames run so far.
class WindowLoop {
public:
    WindowLoop(DeviceKit& kit, World& world, const WindowRun& o)
        : kit_(kit),
          world_(world),
          o_(o),
          started_s_(monotonic_seconds()),
          frames_(kit, world, started_s_, o.reading_bounds_fps),
          display_(kit.context->window()),
          logic_due_s_(started_s_),
          on_time_(started_s_) {}

    std::string run() {
        while (o_.plan.runs(f_, world_)) {
            // Rooms where nothing glides are drawn on their logic frames, as without smooth motion.
            if (!o_.smooth() || !world_.room_drawn_between_frames()) {
                if (!frame_on_its_own()) break;
                continue;
            }
            if (!frames_between()) break;
        }
        return error_;
    }

private:
    void shown(double now_s) {
        if (o_.frame_times_ms) o_.frame_times_ms->push_back((now_s - started_s_) * 1000);
        frames_.shown(now_s);
    }

    // One logic frame; false when the run is to stop (the window closed, a screenshot failed).
    bool logic_frame(bool draw) {
        frames_.pacer.frame_started(monotonic_seconds());
        const DeviceKit::Events events = kit_.poll_events();
        if (events.quit) {
            world_.end_game();
            return false;
        }
        if (events.redraw) picture_.forget();
        // The frame after the window lost the foreground sees the system's pause.
        FrameInput in{.draw = draw, .left_foreground = events.left_foreground};
        o_.plan.mark(f_, in);
        if (!frames_.step(std::move(in), error_)) return false;
        ++f_;
        return true;
    }

    // Without smooth motion each logic frame is shown on its own deadline, as frames are shown on
    // the display's ticks with smooth motion. False when the run is to stop.
    bool frame_on_its_own() {
        display_.set_vsync(false);
        on_time_.wait_to_start(logic_due_s_, frame_seconds(world_));
        // A frame saved as a screenshot is drawn in its own drawing stage; any other only when
        // it shows something new, after it has run.
        const bool saved = o_.plan.screenshots.count(f_) > 0;
        if (!logic_frame(false)) return false;
        const bool changed = picture_.differs(world_, 0);
        double waited_s = 0;
        if (changed || saved) {
            if (!saved) world_.draw_ahead(0);
            waited_s = on_time_.present_at(*kit_.context, logic_due_s_);
            picture_.shown();
        }
        const double now_s = monotonic_seconds();
        if (changed || saved)
            shown(now_s);
        else
            frames_.passed(now_s);
        logic_due_s_ = frames_.finished(now_s, world_.target_fps(), waited_s);
        frames_.schedule.logic_ran(logic_due_s_, 1.0 / frame_seconds(world_));
        return true;
    }

    // With smooth motion: the logic frames due, then one display tick's drawing. False when the
    // run is to stop.
    bool frames_between() {
        display_.set_vsync(true);
        // Every logic frame due by the time this drawing is shown (a few at most: the pacer starts
        // afresh when far behind).
        // The governor measures a logic frame with the drawing that follows it, as without
        // smooth motion, so that it reads the same device either way.
        // The next frame is due a frame after the one just run: asked of that, not of the slot
        // already taken, so that a second frame does not run a whole frame early beside the first.
        bool ran = false;
        double next_due_s = logic_due_s_;
        for (int n = 0; n < 4 && o_.plan.runs(f_, world_) && display_.shows_at(monotonic_seconds()) >= next_due_s;
             ++n) {
            if (ran) logic_due_s_ = frames_.finished(monotonic_seconds(), world_.target_fps());
            const double slot_s = logic_due_s_;
            if (!logic_frame(false)) return false;
            ran = true;
            frames_.schedule.logic_ran(slot_s, 1.0 / frame_seconds(world_));
            next_due_s = slot_s + frame_seconds(world_);
        }
        if (world_.ended()) return false;
        // What the frame shows is the room at the moment it is shown, when that is anything new
        // (a song's loading screen stands still for seconds).
        const double ahead = frames_.schedule.ahead_at(display_.shows_at(monotonic_seconds()));
        double waited_s = 0;
        if (picture_.differs(world_, ahead)) {
            world_.draw_ahead(ahead);
            waited_s = display_.present(*kit_.context);
            picture_.shown();
            shown(monotonic_seconds());
        } else {
            display_.pass();
            frames_.passed(monotonic_seconds());
        }
        if (ran) logic_due_s_ = frames_.finished(monotonic_seconds(), world_.target_fps(), waited_s);
        display_.wait();
        return true;
    }

    DeviceKit& kit_;
    World& world_;
    const WindowRun& o_;
    const double started_s_;
    DeviceFrames frames_;
    DisplayPacer display_;
    double logic_due_s_;
    OnTimePresenter on_time_;
    ShownPicture picture_;
    std::string error_;
    long f_ = 0;
};

}  // namespace

std::string run_window(DeviceKit& kit, World& world, const WindowRun& o) { return WindowLoop(kit, world, o).run(); }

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
    // Smooth motion, in a room drawn between frames: every animation frame draws the room as it
    // stands at that moment, carried on from its last logic frame; otherwise the last logic frame
    // run is drawn. A fixed clock draws logic frames, as tests expect. Either way a frame is drawn
    // only when it shows something new: the canvas keeps its picture meanwhile.
    smooth = smooth && !fixed_ && world.room_drawn_between_frames();
    for (int i = 0; i < n && !world.ended(); ++i) logic_frame(false);
    if (world.ended() || (!smooth && n == 0)) return n;
    const double ahead = smooth ? clock_.ahead(world.target_fps()) : 0;
    if (picture_.differs(world, ahead)) {
        world.draw_ahead(ahead);
        frames_.kit.context->present();
        picture_.shown();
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
