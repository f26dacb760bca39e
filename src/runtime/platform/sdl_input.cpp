// SDL keyboard, mouse and touch events as the engine's input events.
#include "runtime/platform/sdl_input.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

namespace rt {

std::optional<int> key_from_sdl(int32_t k) {
    if (k >= SDLK_a && k <= SDLK_z) return key::letter(static_cast<char>('a' + (k - SDLK_a)));
    if (k >= SDLK_0 && k <= SDLK_9) return key::digit(k - SDLK_0);
    switch (k) {
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:  // the phone's back key
        return key::backspace;
    case SDLK_SPACE: return key::space;
    case SDLK_UP: return key::up;
    case SDLK_DOWN: return key::down;
    case SDLK_LEFT: return key::left;
    case SDLK_RIGHT: return key::right;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return key::ctrl;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::enter;
    case SDLK_ESCAPE: return key::escape;
    case SDLK_PAGEUP: return key::page_up;
    case SDLK_PAGEDOWN: return key::page_down;
    case SDLK_HOME: return key::home;
    case SDLK_END: return key::end;
    default: return std::nullopt;
    }
}

// The smaller ratio fits the whole display into the window, and the spare room is split evenly
// between two bars. In a 1280 x 960 window the scale is min(2, 1) = 1 and left is 320, so window x
// 320 maps to 0 and x 100, in the left bar, to -220. A window without area returns the point
// unchanged, which avoids dividing by zero.
DisplayPoint window_to_display(double wx, double wy, double ww, double wh) {
    constexpr double display_w = 640, display_h = 960;
    if (ww <= 0 || wh <= 0) return {wx, wy};
    const double scale = std::min(ww / display_w, wh / display_h);
    const double left = (ww - display_w * scale) / 2, top = (wh - display_h * scale) / 2;
    return {(wx - left) / scale, (wy - top) / scale};
}

// A failed start is only remembered: keys, mouse and touch work without it, and the destructor
// then has no subsystem to quit.
SdlInput::SdlInput() { controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }

// Devices are closed before their subsystem is shut down, each with the close call that matches
// how plug() opened it.
SdlInput::~SdlInput() {
    for (Pad& p : pads_) {
        if (!p.device) continue;
        if (p.kind == pad::Kind::gamepad)
            SDL_GameControllerClose(static_cast<SDL_GameController*>(p.device));
        else
            SDL_JoystickClose(static_cast<SDL_Joystick*>(p.device));
    }
    if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int SdlInput::pad_of(int32_t id) const {
    // The device test keeps an id of -1 from matching a free slot, whose id is also -1.
    for (int i = 0; i < pad::max_pads; ++i)
        if (pads_[i].id == id && pads_[i].device) return i;
    return -1;
}

// A controller takes the lowest free number; one SDL already reports under that id keeps its own.
void SdlInput::plug(int device_index, pad::Kind kind) {
    // SDL's added events carry a device index, while its removal, button and axis events carry the
    // instance id. The slot stores the id, since indexes shift as devices come and go.
    const int32_t id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (id < 0 || pad_of(id) >= 0) return;
    int slot = -1;
    for (int i = 0; i < pad::max_pads && slot < 0; ++i)
        if (!pads_[i].device) slot = i;
    if (slot < 0) return;  // a ninth controller: nothing to give it
    void* device = kind == pad::Kind::gamepad ? static_cast<void*>(SDL_GameControllerOpen(device_index))
                                              : static_cast<void*>(SDL_JoystickOpen(device_index));
    // A device that will not open leaves its slot free and sends no event.
    if (!device) return;
    pads_[slot] = Pad{.id = id, .kind = kind, .device = device};
    // The button field carries the kind of controller here.
    events_.push_back({.type = InputEvent::Type::pad_added, .pad = slot, .button = static_cast<int>(kind)});
}

void SdlInput::unplug(int32_t id) {
    const int slot = pad_of(id);
    // A game controller's removal is reported both as a controller and as a joystick; the first
    // report frees the slot and the second ends here.
    if (slot < 0) return;
    Pad& p = pads_[slot];
    if (p.kind == pad::Kind::gamepad)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(p.device));
    else
        SDL_JoystickClose(static_cast<SDL_Joystick*>(p.device));
    // Clears the held buttons too, so the next controller in this slot starts with none down.
    p = Pad{};
    events_.push_back({.type = InputEvent::Type::pad_removed, .pad = slot});
}

void SdlInput::button(int32_t id, pad::Kind kind, int b, bool down) {
    const int slot = pad_of(id);
    // The kind test drops the joystick reports of a device opened as a gamepad, whose button
    // numbers mean something else.
    if (slot < 0 || pads_[slot].kind != kind || b < 0 || b >= pad::button_count) return;
    bool& held = pads_[slot].down[b];
    // Only changes become events. The hat code depends on this, as it passes all four directions
    // on every motion.
    if (held == down) return;
    held = down;
    events_.push_back({.type = down ? InputEvent::Type::pad_down : InputEvent::Type::pad_up, .pad = slot, .button = b});
}

// Counts physical keys per code, so keys sharing a code act as one. Left Ctrl down sends key_down
// (0 to 1), right Ctrl down sends nothing (2), the first release sends nothing (1) and the last
// sends key_up (0). A release with nothing held is ignored.
void SdlInput::key(int code, bool down) {
    int& held = held_[code];
    if (down) {
        if (held++ == 0) events_.push_back({.type = InputEvent::Type::key_down, .key = code});
    } else if (held > 0) {
        if (--held == 0) events_.push_back({.type = InputEvent::Type::key_up, .key = code});
    }
}

namespace {

// The X server's time of a raw event that carries one.
std::optional<uint32_t> x_server_time(const SDL_Event& e) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    switch (x.type) {
        case KeyPress:
        case KeyRelease: return static_cast<uint32_t>(x.xkey.time);
        case ButtonPress:
        case ButtonRelease: return static_cast<uint32_t>(x.xbutton.time);
        case MotionNotify: return static_cast<uint32_t>(x.xmotion.time);
        case EnterNotify:
        case LeaveNotify: return static_cast<uint32_t>(x.xcrossing.time);
        case PropertyNotify: return static_cast<uint32_t>(x.xproperty.time);
        default: return std::nullopt;
    }
#else
    (void)e;
    // Without X11 no server time is ever learnt, and handle() keeps SDL's own stamps.
    return std::nullopt;
#endif
}

// Picks out the raw events whose time belongs to a key or button event; the other timed ones serve
// only to learn the clock offset.
bool x_press_or_release(const SDL_Event& e) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const int t = e.syswm.msg->msg.x11.event.type;
    return t == KeyPress || t == KeyRelease || t == ButtonPress || t == ButtonRelease;
#else
    (void)e;
    return false;
#endif
}

}  // namespace

// A raw X11 event: its server time, for the key or button event SDL makes of it. False for any
// other event.
bool SdlInput::take_server_time(const SDL_Event& e) {
    if (!x_stamps_asked_) {
        x_stamps_asked_ = true;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // the raw events, for their own timestamps
    }
    std::optional<uint32_t> server = x_server_time(e);
    if (!server) return false;
    // SDL stamps the raw event as it takes it in, never before it happened: the smallest
    // difference seen is the two clocks' offset.
    const int64_t offset = static_cast<int64_t>(e.common.timestamp) - static_cast<int64_t>(*server);
    if (!x_offset_ms_ || offset < *x_offset_ms_) x_offset_ms_ = offset;
    if (x_press_or_release(e)) x_time_ = *server;
    return true;
}

void SdlInput::keyboard(const SDL_Event& event, Effect& effect) {
    const SDL_KeyboardEvent& e = event.key;
    if (e.repeat) return;  // a held key is held, not pressed again
    if (e.keysym.sym == SDLK_F11 ||
        ((e.keysym.sym == SDLK_RETURN || e.keysym.sym == SDLK_KP_ENTER) && (e.keysym.mod & KMOD_ALT))) {
        effect.toggle_fullscreen = e.type == SDL_KEYDOWN;
        return;
    }
    if (std::optional<int> code = key_from_sdl(e.keysym.sym)) key(*code, e.type == SDL_KEYDOWN);
}

// The mouse's left button is finger 0; touches that SDL also reports as the mouse are left to
// the finger events. The wheel scrolls.
void SdlInput::mouse(const SDL_Event& e, double ww, double wh) {
    using T = InputEvent::Type;
    if (e.type == SDL_MOUSEWHEEL) {
        // A touch-pad's two-finger scroll comes in fractions of a notch; a flipped wheel is turned
        // back so that a positive value always means "towards the top".
        double dy = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
        if (dy != 0) events_.push_back({.type = T::wheel, .y = dy});
        return;
    }
    if (e.type == SDL_MOUSEMOTION) {
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouse_down_) return;
        DisplayPoint p = window_to_display(e.motion.x, e.motion.y, ww, wh);
        finger_at_[0] = p;
        events_.push_back({.type = T::touch_move, .finger = 0, .x = p.x, .y = p.y});
        return;
    }
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    if (down == mouse_down_) return;
    mouse_down_ = down;
    DisplayPoint p = window_to_display(e.button.x, e.button.y, ww, wh);
    finger_at_[0] = p;
    events_.push_back({.type = down ? T::touch_down : T::touch_up, .finger = 0, .x = p.x, .y = p.y});
}

// The first hat (a guitar's strum bar, often) as four buttons.
void SdlInput::hat(const SDL_Event& event) {
    const SDL_JoyHatEvent& e = event.jhat;
    if (e.hat != 0) return;
    const int v = e.value;
    button(e.which, pad::Kind::joystick, pad::hat_up, (v & SDL_HAT_UP) != 0);
    button(e.which, pad::Kind::joystick, pad::hat_down, (v & SDL_HAT_DOWN) != 0);
    button(e.which, pad::Kind::joystick, pad::hat_left, (v & SDL_HAT_LEFT) != 0);
    button(e.which, pad::Kind::joystick, pad::hat_right, (v & SDL_HAT_RIGHT) != 0);
}

// An axis of a controller of the kind that reports it, below that kind's count of axes.
void SdlInput::axis(int32_t id, pad::Kind kind, int a, int limit, int value) {
    if (int slot = pad_of(id); slot >= 0 && pads_[slot].kind == kind && a < limit)
        events_.push_back({.type = InputEvent::Type::pad_axis, .pad = slot, .button = a, .value = value});
}

// When the events made since `first` happened: a key or mouse button at its X server time where
// that is known and trusted, the others at SDL's own stamp (or now, for those made here).
void SdlInput::stamp_events(const SDL_Event& e, size_t first) {
    uint32_t stamp = e.common.timestamp;
    const bool from_x = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONDOWN ||
                        e.type == SDL_MOUSEBUTTONUP;
    if (from_x && x_time_ && x_offset_ms_) {
        const uint32_t at = static_cast<uint32_t>(static_cast<int64_t>(*x_time_) + *x_offset_ms_);
        // Trusted only when it falls in the last second before SDL's own stamp.
        if (e.common.timestamp - at <= 1000) stamp = at;
    }
    if (from_x) x_time_.reset();
    stamps_.resize(first, SDL_GetTicks());  // events made here, not by SDL (lifts on leaving): now
    stamps_.resize(events_.size(), stamp);
}

SdlInput::Effect SdlInput::handle(const SDL_Event& e, double ww, double wh) {
    Effect effect;
    if (take_server_time(e)) return effect;
    const size_t before = events_.size();
    using T = InputEvent::Type;
    switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: effect.quit = true; break;
    case SDL_APP_WILLENTERBACKGROUND:
        effect.left_foreground = true;
        release_all_fingers();
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            effect.left_foreground = true;
            release_all_fingers();
        }
        effect.redraw = e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                        e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        e.window.event == SDL_WINDOWEVENT_RESIZED;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: keyboard(e, effect); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEMOTION: mouse(e, ww, wh); break;
    case SDL_TEXTINPUT:
        // What the keyboard (or the phone's own keyboard, or an input method) typed, as UTF-8.
        events_.push_back({.type = T::text, .text = e.text.text});
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are fractions of the window.
        const DisplayPoint p = window_to_display(e.tfinger.x * ww, e.tfinger.y * wh, ww, wh);
        const T type = e.type == SDL_FINGERDOWN ? T::touch_down : e.type == SDL_FINGERUP ? T::touch_up : T::touch_move;
        finger(type, {e.tfinger.fingerId, false}, p);
        break;
    }
    // A device that SDL knows as a game controller also reports as a joystick: it is read through
    // the game controller events only, with its buttons by their standard names.
    case SDL_CONTROLLERDEVICEADDED: plug(e.cdevice.which, pad::Kind::gamepad); break;
    case SDL_JOYDEVICEADDED:
        if (!SDL_IsGameController(e.jdevice.which)) plug(e.jdevice.which, pad::Kind::joystick);
        break;
    case SDL_CONTROLLERDEVICEREMOVED: unplug(e.cdevice.which); break;
    case SDL_JOYDEVICEREMOVED: unplug(e.jdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (e.cbutton.button < pad::gamepad_buttons)
            button(e.cbutton.which, pad::Kind::gamepad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (e.jbutton.button < pad::joystick_buttons)
            button(e.jbutton.which, pad::Kind::joystick, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
        break;
    case SDL_JOYHATMOTION: hat(e); break;
    case SDL_CONTROLLERAXISMOTION:
        axis(e.caxis.which, pad::Kind::gamepad, e.caxis.axis, pad::gamepad_axes, e.caxis.value);
        break;
    case SDL_JOYAXISMOTION:
        axis(e.jaxis.which, pad::Kind::joystick, e.jaxis.axis, pad::joystick_axes, e.jaxis.value);
        break;
    default: break;
    }
    stamp_events(e, before);
    return effect;
}

bool SdlInput::finger(InputEvent::Type type, FingerId id, DisplayPoint p) {
    using T = InputEvent::Type;
    int slot = -1;
    for (int i = 1; i < max_fingers && slot < 0; ++i)
        if (fingers_[i] == id) slot = i;
    if (type == T::touch_down && slot < 0) {
        for (int i = 1; i < max_fingers && slot < 0; ++i)
            if (!fingers_[i]) slot = i;
        if (slot < 0) return false;  // a tenth finger on the glass: nothing to give it
        fingers_[slot] = id;
    }
    if (slot < 0) return false;  // motion or lift of a finger we never gave a number
    finger_at_[slot] = p;
    events_.push_back({.type = type, .finger = slot, .x = p.x, .y = p.y});
    if (type == T::touch_up) fingers_[slot].reset();
    return true;
}

void SdlInput::page_finger(InputEvent::Type type, int64_t id, DisplayPoint p, double age_ms) {
    const size_t before = events_.size();
    if (!finger(type, {id, true}, p)) return;
    const uint32_t now = SDL_GetTicks();
    const uint32_t age = age_ms > 0 && age_ms < 60000 ? static_cast<uint32_t>(age_ms + 0.5) : 0;
    stamps_.resize(before, now);
    stamps_.resize(events_.size(), now - age);
}

void SdlInput::release_all_fingers() {
    using T = InputEvent::Type;
    const size_t before = events_.size();
    if (mouse_down_) {
        mouse_down_ = false;
        events_.push_back({.type = T::touch_up, .finger = 0, .x = finger_at_[0].x, .y = finger_at_[0].y});
    }
    for (int i = 1; i < max_fingers; ++i) {
        if (!fingers_[i]) continue;
        // With its slot freed, later motion or the late lift of this finger finds no number in
        // handle() and is dropped.
        fingers_[i].reset();
        events_.push_back({.type = T::touch_up, .finger = i, .x = finger_at_[i].x, .y = finger_at_[i].y});
    }
    stamps_.resize(before, SDL_GetTicks());  // events made here, not by SDL (lifts on leaving): now
    stamps_.resize(events_.size(), SDL_GetTicks());
}

std::vector<InputEvent> SdlInput::take_events() {
    // A quick tap is told apart from the frame it lands in by when it happened, to the millisecond.
    const uint32_t now = SDL_GetTicks();
    taken_at_ms_ = now;
    std::vector<InputEvent> out;
    out.swap(events_);
    for (size_t i = 0; i < out.size() && i < stamps_.size(); ++i) {
        const uint32_t age_ms = now - stamps_[i];  // wraps correctly across the 49-day roll-over
        out[i].age_seconds = age_ms < 60000 ? age_ms / 1000.0 : 0;  // a stamp from the future or long ago: unknown
    }
    if (on_taken_)
        for (const InputEvent& e : out) on_taken_(e);
    stamps_.clear();
    return out;
}

}  // namespace rt
