// The input script of headless runs: one `FRAME VERB ARGS...` event per line, read into events,
// and played back frame by frame as the engine's input events and the headless services' state.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "runtime/engine/world.hpp"

namespace rt {

class HeadlessSystem;
class QueuedAds;

struct ScriptEvent {
    enum class Verb {
        down, up, touch_down, touch_move, touch_up, tap, system_pause, system_resume, network, ads,
        pad_down, pad_up, pad_axis, pad_add, pad_remove, text, wheel
    };
    long frame = 0;
    double fraction = 0;  // `812.4`: 0.4 of a frame after the frame's start (0 to 1)
    int line = 0;  // 1-based line of the script
    Verb verb = Verb::down;
    int key = 0;     // down, up
    int finger = 0;  // touch-*
    double x = 0, y = 0;
    bool on = true;  // network on, ads ok
    int pad = 0;     // pad-*: the controller, 0 to 7
    int button = 0;  // pad-down, pad-up: the button; pad-axis: the axis; pad-add: its kind
    int value = 0;   // pad-axis
    std::string text;  // text: what is typed
    double notches = 0;  // wheel
};

struct InputScript {
    std::vector<ScriptEvent> events;
    // Empty when the script is sound; otherwise "input script line N: what is wrong".
    std::string error;
    bool ok() const { return error.empty(); }
};

InputScript parse_input_script(std::string_view text);

// Plays a parsed script back. Frames must be asked for in increasing order.
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
    // The engine's input events of the frame, in script order (a tap's lift from the frame
    // before comes first). The frame's system, network and ads verbs are applied at once.
    std::vector<InputEvent> frame_events(long frame, HeadlessSystem& system, QueuedAds& ads);
    bool finished() const { return next_ >= events_.size() && lifts_.empty(); }

private:
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    struct Lift {
        long frame;
        double x, y;
    };
    std::vector<Lift> lifts_;  // taps' touch-ups still to come
};

}  // namespace rt
