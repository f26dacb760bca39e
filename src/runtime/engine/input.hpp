// The world's input: the events of a frame, the keys held by the keyboard, the fingers (through
// the touch regions) and the controllers, and what was pressed, released and tapped in the frame.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rt {

// A rectangle of the interface that holds a key down while a touch stays inside it.
struct TouchRegion {
    double left, top, width, height;
    int key;
};

// One input event of a frame, in the order it arrived.
struct InputEvent {
    enum class Type {
        key_down, key_up, touch_down, touch_move, touch_up,
        // A controller as it comes (runtime/pads.hpp): plugged in (`button` holds its pad::Kind),
        // pulled out, a button, an axis moved to `value` (-32768 to 32767). The game's input filter
        // reads them; the world itself does nothing with them.
        pad_added, pad_removed, pad_down, pad_up, pad_axis,
        // A key held down and let go by controller `pad`, as the game's filter maps its buttons:
        // held as a touch region holds its key, alongside the keyboard and the fingers.
        pad_key_down, pad_key_up,
        // Text typed (UTF-8 in `text`), and the mouse wheel or a touch-pad's scroll turned by `y`
        // notches (positive: towards the top; fractions from a touch-pad).
        text, wheel
    } type;
    int key = 0;     // key events, pad keys
    int finger = 0;  // touch events, 0 to 9; finger 0 is also the mouse
    double x = 0, y = 0;  // display pixels
    // How long before the frame's input was gathered the event happened, where the platform
    // knows (a window's event timestamps); 0 for scripted and made-up events.
    double age_seconds = 0;
    int pad = 0;     // controller events, 0 to 7
    int button = 0;  // pad_down, pad_up: the button; pad_axis: the axis; pad_added: its kind
    int value = 0;   // pad_axis
    // How far into its frame the event happened, in frames (0 to 1), where the input script says
    // (`812.4 down A`); 0 for every other event.
    double frame_fraction = 0;
    std::string text;  // text
};

struct Touch {
    bool held = false, pressed = false, released = false;
    double x = 0, y = 0;  // display pixels
    double pressed_age_seconds = 0;  // of the event that last put it down
};

class Input {
public:
    static constexpr int key_max = 256;
    static constexpr int finger_count = 10;
    static constexpr int pad_max = 8;

    Input();

    // Takes the frame's events (those posted since the last frame first, then the ones from
    // outside, through the filter; releases carried over from the frame before ahead of both)
    // and brings the keys and fingers up to date. A key or finger that goes down and up within
    // one frame is held in it and let go in the next.
    void read(const std::vector<InputEvent>& outside);
    // Keys that went down and came up in the last read, in order, and fingers lifted there.
    const std::vector<int>& pressed() const { return pressed_; }
    const std::vector<int>& released() const { return released_; }
    const std::vector<int>& tapped_fingers() const { return tapped_fingers_; }
    // The text typed in the last read, in order, and the wheel's notches turned in it.
    const std::string& typed_text() const { return typed_; }
    double wheel_notches() const { return wheel_; }

    void post(const InputEvent& e) { posted_.push_back(e); }
    void set_filter(std::function<void(std::vector<InputEvent>&)> filter) { filter_ = std::move(filter); }
    bool key_down(int key) const { return key >= 0 && key < key_max && key_holders_[key] > 0; }
    bool any_key_down() const;
    double key_press_age_seconds(int key) const { return key >= 0 && key < key_max ? key_press_age_[key] : 0; }
    // When the press that last put the key down happened (keyboard, touch region or controller),
    // in frames from the start of the frame it reached: the script's fraction, or in a window back
    // from the input's time by the event's age (negative). A judge on time reads it.
    double key_press_at_frames(int key) const { return key >= 0 && key < key_max ? key_press_at_frames_[key] : 0; }
    // The frame rate the ages of a window's events are counted in frames by.
    void set_frame_rate(double fps) { fps_ = fps; }

    void set_interface_size(double w, double h) {
        interface_w_ = w;
        interface_h_ = h;
    }
    void add_touch_region(const TouchRegion& r);
    const std::vector<TouchRegion>& touch_regions() const { return regions_; }
    const Touch& touch(int finger) const { return touches_.at(static_cast<size_t>(finger)); }

    void set_time(double seconds) { time_seconds_ = seconds; }
    double time_seconds() const { return time_seconds_; }

private:
    // What one read has seen of each key, finger and controller key: which went down in it, and
    // which wait for the next frame (a release after a press of the same read, and all after it).
    struct ReadMarks;
    std::vector<InputEvent> take_events(const std::vector<InputEvent>& outside);
    void read_pad_key(const InputEvent& e, ReadMarks& marks);
    void read_key(const InputEvent& e, ReadMarks& marks);
    void read_touch(const InputEvent& e, ReadMarks& marks);
    void touch_down(size_t f, const InputEvent& e);
    void touch_move(size_t f, const InputEvent& e);
    void touch_up(size_t f, const InputEvent& e);
    std::vector<size_t> regions_at(double x, double y) const;
    void press_key(int key);
    void release_key(int key);
    // An event held over to the next frame happened a whole frame before that frame's start.
    void carry(InputEvent e);

    int key_holders_[key_max]{};  // the keyboard, fingers and controllers holding each key
    bool keyboard_down_[key_max]{};
    double key_press_age_[key_max]{};
    double key_press_at_frames_[key_max]{};
    double pressing_at_frames_ = 0;  // of the event being read, for press_key
    double fps_ = 30;
    bool pad_down_[pad_max][key_max]{};  // keys held by each controller
    double time_seconds_ = -1;
    std::vector<int> pressed_, released_;
    std::vector<InputEvent> posted_;
    std::vector<InputEvent> carried_;  // releases of taps that began and ended within one frame
    std::function<void(std::vector<InputEvent>&)> filter_;
    std::vector<TouchRegion> regions_;
    std::vector<Touch> touches_;
    std::vector<std::vector<size_t>> finger_regions_;
    std::vector<int> tapped_fingers_;
    std::string typed_;
    double wheel_ = 0;
    double interface_w_ = 640, interface_h_ = 960;
};

}  // namespace rt
