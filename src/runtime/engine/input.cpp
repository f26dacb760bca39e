// Keys, fingers and controllers: a frame's events turned into held keys, presses, releases and taps.
#include "runtime/engine/input.hpp"

#include <algorithm>

namespace rt {

namespace {
constexpr double display_w = 640;
constexpr double display_h = 960;
}  // namespace

struct Input::ReadMarks {
    bool key_went_down[key_max]{}, key_waits[key_max]{};
    bool finger_went_down[finger_count]{}, finger_waits[finger_count]{};
    std::vector<std::pair<int, int>> pad_went_down, pad_waits;  // (pad, key)

    static bool listed(const std::vector<std::pair<int, int>>& v, int pad, int key) {
        return std::find(v.begin(), v.end(), std::make_pair(pad, key)) != v.end();
    }
};

Input::Input() : touches_(finger_count), finger_regions_(finger_count) {}

bool Input::any_key_down() const {
    for (int k = 0; k < key_max; ++k)
        if (key_holders_[k] > 0) return true;
    return false;
}

void Input::add_touch_region(const TouchRegion& r) {
    // Registering the same region again (every start of a song room) must not double its presses.
    for (const TouchRegion& o : regions_)
        if (o.left == r.left && o.top == r.top && o.width == r.width && o.height == r.height && o.key == r.key)
            return;
    regions_.push_back(r);
}

void Input::press_key(int key) {
    if (key < 0 || key >= key_max) return;
    if (key_holders_[key]++ == 0) {
        pressed_.push_back(key);
        key_press_at_frames_[key] = pressing_at_frames_;
    }
}

void Input::carry(InputEvent e) {
    e.frame_fraction -= 1;
    carried_.push_back(e);
}

void Input::release_key(int key) {
    if (key < 0 || key >= key_max || key_holders_[key] == 0) return;
    if (--key_holders_[key] == 0) released_.push_back(key);
}

std::vector<size_t> Input::regions_at(double x, double y) const {
    std::vector<size_t> inside;
    double ix = x * interface_w_ / display_w, iy = y * interface_h_ / display_h;
    for (size_t i = 0; i < regions_.size(); ++i) {
        const TouchRegion& r = regions_[i];
        if (ix >= r.left && ix <= r.left + r.width && iy >= r.top && iy <= r.top + r.height) inside.push_back(i);
    }
    return inside;
}

std::vector<InputEvent> Input::take_events(const std::vector<InputEvent>& outside) {
    // Releases held over from the frame before come first: they happened before anything of this one.
    std::vector<InputEvent> events = std::move(carried_);
    carried_.clear();
    std::vector<InputEvent> fresh = std::move(posted_);
    posted_.clear();
    fresh.insert(fresh.end(), outside.begin(), outside.end());
    if (filter_) filter_(fresh);
    events.insert(events.end(), fresh.begin(), fresh.end());
    return events;
}

void Input::read(const std::vector<InputEvent>& outside) {
    std::vector<InputEvent> events = take_events(outside);
    pressed_.clear();
    released_.clear();
    tapped_fingers_.clear();
    typed_.clear();
    wheel_ = 0;
    for (Touch& t : touches_) t.pressed = t.released = false;

    // A key or finger that goes down and comes up again before the frame's input is read would be
    // pressed and released in this one stage and never held through the frame's step and overlap,
    // so a quick tap could never hit anything. Its release, and whatever follows it for the same
    // key or finger, waits for the next frame: held in the frame it went down in, let go in the next.
    ReadMarks marks;
    for (const InputEvent& e : events) {
        pressing_at_frames_ = e.frame_fraction - e.age_seconds * fps_;
        switch (e.type) {
            case InputEvent::Type::pad_key_down:
            case InputEvent::Type::pad_key_up:
                read_pad_key(e, marks);
                break;
            case InputEvent::Type::key_down:
            case InputEvent::Type::key_up:
                read_key(e, marks);
                break;
            case InputEvent::Type::touch_down:
            case InputEvent::Type::touch_move:
            case InputEvent::Type::touch_up:
                read_touch(e, marks);
                break;
            case InputEvent::Type::text:
                typed_ += e.text;
                break;
            case InputEvent::Type::wheel:
                wheel_ += e.y;
                break;
            default:  // raw controller events: the filter's
                break;
        }
    }
}

void Input::read_pad_key(const InputEvent& e, ReadMarks& marks) {
    if (e.pad < 0 || e.pad >= pad_max || e.key < 0 || e.key >= key_max) return;
    bool& held = pad_down_[e.pad][e.key];
    if (e.type == InputEvent::Type::pad_key_up && held && ReadMarks::listed(marks.pad_went_down, e.pad, e.key))
        marks.pad_waits.emplace_back(e.pad, e.key);
    if (ReadMarks::listed(marks.pad_waits, e.pad, e.key)) {
        carry(e);
        return;
    }
    if (e.type == InputEvent::Type::pad_key_down && !held) {
        marks.pad_went_down.emplace_back(e.pad, e.key);
        held = true;
        press_key(e.key);
    } else if (e.type == InputEvent::Type::pad_key_up && held) {
        held = false;
        release_key(e.key);
    }
}

void Input::read_key(const InputEvent& e, ReadMarks& marks) {
    if (e.key < 0 || e.key >= key_max) return;
    const size_t k = static_cast<size_t>(e.key);
    const bool down = e.type == InputEvent::Type::key_down;
    if (!down && marks.key_went_down[k] && keyboard_down_[k]) marks.key_waits[k] = true;
    if (marks.key_waits[k]) {
        carry(e);
        return;
    }
    if (down && !keyboard_down_[k]) {
        marks.key_went_down[k] = true;
        keyboard_down_[k] = true;
        key_press_age_[k] = e.age_seconds;
        press_key(e.key);
    } else if (!down && keyboard_down_[k]) {
        keyboard_down_[k] = false;
        release_key(e.key);
    }
}

void Input::read_touch(const InputEvent& e, ReadMarks& marks) {
    const size_t f = static_cast<size_t>(std::clamp(e.finger, 0, finger_count - 1));
    if (e.type == InputEvent::Type::touch_up && marks.finger_went_down[f] && touches_[f].held)
        marks.finger_waits[f] = true;
    if (marks.finger_waits[f]) {
        carry(e);
        return;
    }
    if (e.type == InputEvent::Type::touch_down) {
        marks.finger_went_down[f] = true;
        touch_down(f, e);
    } else if (e.type == InputEvent::Type::touch_move) {
        touch_move(f, e);
    } else {
        touch_up(f, e);
    }
}

void Input::touch_down(size_t f, const InputEvent& e) {
    Touch& t = touches_[f];
    if (t.held) {  // a second down without an up: lift the first
        for (size_t i : finger_regions_[f]) release_key(regions_[i].key);
    }
    t.held = true;
    t.pressed = true;
    t.pressed_age_seconds = e.age_seconds;
    t.x = e.x;
    t.y = e.y;
    finger_regions_[f] = regions_at(e.x, e.y);
    for (size_t i : finger_regions_[f]) press_key(regions_[i].key);
}

void Input::touch_move(size_t f, const InputEvent& e) {
    Touch& t = touches_[f];
    if (!t.held) return;
    t.x = e.x;
    t.y = e.y;
    std::vector<size_t> now = regions_at(e.x, e.y);
    std::vector<size_t>& before = finger_regions_[f];
    for (size_t i : before)
        if (std::find(now.begin(), now.end(), i) == now.end()) release_key(regions_[i].key);
    for (size_t i : now)
        if (std::find(before.begin(), before.end(), i) == before.end()) press_key(regions_[i].key);
    before = std::move(now);
}

void Input::touch_up(size_t f, const InputEvent& e) {
    Touch& t = touches_[f];
    if (!t.held) return;
    t.held = false;
    t.released = true;
    t.x = e.x;
    t.y = e.y;
    for (size_t i : finger_regions_[f]) release_key(regions_[i].key);
    finger_regions_[f].clear();
    tapped_fingers_.push_back(static_cast<int>(f));
}

}  // namespace rt
