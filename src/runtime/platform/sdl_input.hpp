// SDL events turned into the engine's input events: keys by the game's codes, the mouse as
// finger 0 and touch-screen fingers as 1 to 9, in the 640 x 960 display's pixels.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/engine/world.hpp"
#include "runtime/keys.hpp"
#include "runtime/pads.hpp"

union SDL_Event;

namespace rt {

// The game's key code for an SDL key code, or nothing for keys the game does not use.
std::optional<int> key_from_sdl(int32_t sdl_keycode);

// The display point under a point of a window of the given size, through the letterbox that keeps
// the display's shape centred in the window. Points in the bars map outside 0..640 x 0..960.
struct DisplayPoint {
    double x, y;
};
DisplayPoint window_to_display(double window_x, double window_y, double window_w, double window_h);

class SdlInput {
public:
    // Opens SDL's game controller (and joystick) support: controllers plugged in before and after
    // arrive as pad_added events, those pulled out as pad_removed.
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // What one SDL event means for the frame being gathered.
    struct Effect {
        bool quit = false;          // the window was closed or the app is ending
        bool left_foreground = false;  // focus lost, minimised, sent to the background
        bool toggle_fullscreen = false;  // F11 or Alt+Enter: the window's own keys, not the game's
        bool redraw = false;  // the window was uncovered, shown again or resized: its picture is lost
    };
    // `window_w`, `window_h`: the window's size in the units of its mouse events.
    Effect handle(const SDL_Event& e, double window_w, double window_h);
    // The events gathered since the last call, each with its age: how long before this call it
    // happened, from the event's own timestamp.
    std::vector<InputEvent> take_events();
    // A release for every finger (and the mouse button) still down: the app has gone to the
    // background or lost focus, and no lift will ever come for them. Called by handle() then, and
    // by the page when it is hidden.
    void release_all_fingers();
    // A finger that the page's own touch listener saw (the browser build reads touches itself, to
    // take in the bands around the canvas and each touch's own timestamp): `id` is the browser's
    // touch identifier, `p` the display point, `age_ms` how long ago it happened. Numbered 1 to 9
    // as SDL's fingers are.
    void page_finger(InputEvent::Type type, int64_t id, DisplayPoint p, double age_ms);
    // Sees every event as take_events hands it over, with its age (the page records its touches'
    // latency from it).
    void set_on_taken(std::function<void(const InputEvent&)> fn) { on_taken_ = std::move(fn); }
    // When take_events was last called, in seconds of SDL's ticks.
    double taken_at_seconds() const { return taken_at_ms_ / 1000.0; }

    static constexpr int max_fingers = 10;

private:
    void key(int code, bool down);
    // Fingers 1 to 9 by the id of the device's touch: false when none is free (or, for a motion
    // or a lift, when the id was never given one).
    // SDL's fingers and the page's are told apart: their ids come from different counters.
    struct FingerId {
        int64_t id;
        bool from_page;
        bool operator==(const FingerId&) const = default;
    };
    bool finger(InputEvent::Type type, FingerId id, DisplayPoint p);
    std::function<void(const InputEvent&)> on_taken_;
    struct Pad {
        int32_t id = -1;  // SDL's joystick instance id; -1: a free slot
        pad::Kind kind = pad::Kind::gamepad;
        void* device = nullptr;  // SDL_GameController* or SDL_Joystick*
        bool down[pad::button_count]{};
    };
    int pad_of(int32_t id) const;
    void plug(int device_index, pad::Kind kind);
    void unplug(int32_t id);
    void button(int32_t id, pad::Kind kind, int b, bool down);
    // handle()'s events by kind.
    bool take_server_time(const SDL_Event& e);
    void keyboard(const SDL_Event& e, Effect& effect);
    void mouse(const SDL_Event& e, double ww, double wh);
    void hat(const SDL_Event& e);
    void axis(int32_t id, pad::Kind kind, int a, int limit, int value);
    void stamp_events(const SDL_Event& e, size_t first);
    Pad pads_[pad::max_pads];
    bool controllers_ = false;
    std::vector<InputEvent> events_;
    std::vector<uint32_t> stamps_;  // when each of events_ happened, in SDL's ticks (ms)
    // X11 stamps events with the server's time as they happen, where SDL stamps them only when it
    // takes them in (once a frame): the server's stamp of the key or button event in hand, and the
    // server clock's offset from SDL's ticks, learnt from every event seen.
    std::optional<uint32_t> x_time_;
    std::optional<int64_t> x_offset_ms_;
    bool x_stamps_asked_ = false;
    uint32_t taken_at_ms_ = 0;
    int held_[key::max_code]{};  // physical keys down per game code (both Ctrl keys are one code)
    bool mouse_down_ = false;
    // SDL's finger id holding each of fingers 1 to 9.
    std::optional<FingerId> fingers_[max_fingers];
    DisplayPoint finger_at_[max_fingers]{};  // where each finger (0: the mouse) was last seen
};

}  // namespace rt
