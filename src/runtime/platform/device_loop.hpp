// The loops of the desktop's window and of the browser's page around the one frame step. What the
// two share lives here: the logic frames' clock and the measure of the device (FramePacer), the
// device's input taken for each logic frame, and drawing between logic frames with its
// once-a-second `draw` line. A front end keeps only its own decisions: when the platform calls
// it, whether motion is smooth, and what it tells the outside world.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/draw_schedule.hpp"
#include "runtime/platform/frame_pacer.hpp"
#include "runtime/platform/frame_step.hpp"
#include "runtime/platform/shown_picture.hpp"
#include "runtime/platform/web_frame_clock.hpp"

namespace rt {

class DeviceKit;

// One logic frame with what the device's input has gathered since the last one.
class DeviceFrames {
public:
    // `reading_bounds_fps`: see FrameRateMeter.
    DeviceFrames(DeviceKit& kit, World& world, double now_s, std::vector<double> reading_bounds_fps);
    // The kit's input first, then `in.events`; the device's measured rate. Returns step_frame's.
    bool step(FrameInput in, std::string& error);
    // The frame after the drawing, shown after `waited_s` of waiting for its moment: the time
    // the next logic frame is due.
    double finished(double now_s, double target_fps, double waited_s = 0) {
        return pacer.frame_finished(now_s, target_fps, waited_s);
    }

    DeviceKit& kit;
    World& world;
    FramePacer pacer;
    DrawSchedule schedule;
    // A frame was drawn and shown at `now_s`: counted, and once a second a `draw` trace line with
    // the frames drawn and the logic frames run in that second.
    void shown(double now_s);
    // A frame had nothing new to show at `now_s`: not drawn, and the second's line still told.
    void passed(double now_s);

private:
    void tell(std::optional<DrawSchedule::Counts> n);
};

// The window's loop: logic frames at the target rate, paced by a monotonic clock. With smooth
// motion, frames are drawn at the display's refresh in between, each showing the room as it
// stands at the moment the frame is shown, carried on from the last logic frame
// (World::draw_ahead); without it each
// logic frame draws itself once. The logic frames, and so the trace, are the same either way.
struct WindowRun {
    FramePlan plan;
    std::vector<double> reading_bounds_fps;
    std::function<bool()> smooth;  // asked before every drawing
    // Each drawing's time, in ms since the start, when not null.
    std::vector<double>* frame_times_ms = nullptr;
};
// Until the plan's frames have run, the world ends or the window is closed. Empty, or why it
// stopped (a screenshot that could not be written).
std::string run_window(DeviceKit& kit, World& world, const WindowRun& o);

// The page's loop, called at each of the browser's animation frames (the display's refresh):
// the logic frames the time has made due (WebFrameClock), then, with smooth motion, a drawing
// of the room as it stands at that moment.
class PageLoop {
public:
    // `now_s`: the page's monotonic clock in seconds. `fixed_frames`: see WebFrameClock (0
    // follows the clock).
    PageLoop(DeviceKit& kit, World& world, double (*now_s)(), std::vector<double> reading_bounds_fps, int fixed_frames);
    // An animation frame; the number of logic frames it ran, or -1 when the platform ends the
    // game (the world has ended).
    int animation_frame(bool smooth);
    // The page was hidden: the game sees the system's pause in a frame run at once (the browser
    // stops animation frames while the page is hidden), and the clock starts afresh.
    void hidden();
    void shown() { clock_.restart(); }
    // Events pressed into the coming frames, one list a frame.
    void inject(std::vector<std::vector<InputEvent>> frames);

private:
    void logic_frame(bool draw);

    double (*now_s_)();
    DeviceFrames frames_;
    WebFrameClock clock_;
    bool fixed_;
    std::deque<std::vector<InputEvent>> pending_;
    bool pause_pending_ = false;
    ShownPicture picture_;
};

}  // namespace rt
