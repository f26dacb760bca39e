// Names of controllers' buttons and axes.
#include "runtime/pads.hpp"

#include <cctype>

#include "runtime/parse.hpp"

namespace rt::pad {

namespace {

// Tables and lookups that turn names into button and axis numbers, and buttons back into names. A
// name's position in its table is its number, so the tables must keep the order of the constants
// in the header. Gamepads use the tables alone, while joysticks use a prefix with a number, plus
// the hat names.
constexpr const char* gamepad_names[gamepad_buttons] = {
    "A",     "B",         "X",          "Y",            "Back",          "Guide",  "Start",   "LeftStick",
    "RightStick", "LeftShoulder", "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
constexpr const char* hat_names[4] = {"HatUp", "HatDown", "HatLeft", "HatRight"};
constexpr const char* gamepad_axis_names[gamepad_axes] = {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger",
                                                          "RightTrigger"};

// The length test comes first so that b[i] stays in range; the casts are needed because tolower is
// undefined for negative chars.
bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// "Button12" with prefix "Button": 12, when below `limit`.
std::optional<int> numbered(std::string_view name, std::string_view prefix, int limit) {
    // The <= also turns away a bare prefix, such as "Button" with no number.
    if (name.size() <= prefix.size() || !same(name.substr(0, prefix.size()), prefix)) return std::nullopt;
    int n = -1;
    // With a limit of 32, "Button31" gives 31 and "Button32" gives nullopt.
    if (!parse_whole(name.substr(prefix.size()), n) || n < 0 || n >= limit) return std::nullopt;
    return n;
}

}  // namespace

std::optional<int> button_from_name(Kind kind, std::string_view name) {
    if (kind == Kind::gamepad) {
        for (int i = 0; i < gamepad_buttons; ++i)
            if (same(name, gamepad_names[i])) return i;
        return std::nullopt;
    }
    // Hat directions are numbered after the plain buttons: "HatLeft" is at index 2, so it gives 32
    // + 2 = 34.
    for (int i = 0; i < 4; ++i)
        if (same(name, hat_names[i])) return hat_up + i;
    return numbered(name, "Button", joystick_buttons);
}

std::string button_name(Kind kind, int button) {
    if (kind == Kind::gamepad) return button >= 0 && button < gamepad_buttons ? gamepad_names[button] : "?";
    // Button 33 becomes hat_names[1], "HatDown".
    if (button >= hat_up && button < button_count) return hat_names[button - hat_up];
    return button >= 0 && button < joystick_buttons ? "Button" + std::to_string(button) : "?";
}

std::optional<int> axis_from_name(Kind kind, std::string_view name) {
    if (kind == Kind::gamepad) {
        for (int i = 0; i < gamepad_axes; ++i)
            if (same(name, gamepad_axis_names[i])) return i;
        return std::nullopt;
    }
    return numbered(name, "Axis", joystick_axes);
}

std::optional<Kind> kind_from_name(std::string_view name) {
    if (same(name, "gamepad")) return Kind::gamepad;
    // A guitar does not keep its name: kind_name gives "joystick" for it.
    if (same(name, "joystick") || same(name, "guitar")) return Kind::joystick;
    return std::nullopt;
}

const char* kind_name(Kind kind) { return kind == Kind::gamepad ? "gamepad" : "joystick"; }

}  // namespace rt::pad
