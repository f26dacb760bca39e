// Controllers as the engine sees them: gamepads (SDL game controllers: buttons by their standard
// names) and other joysticks (guitar-shaped ones among them: numbered buttons, a hat, axes).
// Shared by SDL's input, the input script and the game's controls.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace rt::pad {

constexpr int max_pads = 8;  // pads 0 to 7

enum class Kind { gamepad = 0, joystick = 1 };

// Gamepad buttons, numbered as SDL numbers its game controller buttons.
constexpr int a = 0, b = 1, x = 2, y = 3, back = 4, guide = 5, start = 6, left_stick = 7, right_stick = 8,
              left_shoulder = 9, right_shoulder = 10, dpad_up = 11, dpad_down = 12, dpad_left = 13,
              dpad_right = 14;
constexpr int gamepad_buttons = 15;
// Joystick buttons are 0 to 31; the first hat's four directions come after them as buttons.
constexpr int joystick_buttons = 32;
constexpr int hat_up = 32, hat_down = 33, hat_left = 34, hat_right = 35;
constexpr int button_count = 36;

// Gamepad axes, numbered as SDL numbers them; joystick axes are 0 to 7.
constexpr int left_x = 0, left_y = 1, right_x = 2, right_y = 3, left_trigger = 4, right_trigger = 5;
constexpr int gamepad_axes = 6, joystick_axes = 8;

// "A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick", "RightStick", "LeftShoulder",
// "RightShoulder", "DpadUp", "DpadDown", "DpadLeft", "DpadRight" for gamepads; "Button0" to
// "Button31", "HatUp", "HatDown", "HatLeft", "HatRight" for joysticks. Names are read in any case.
std::optional<int> button_from_name(Kind kind, std::string_view name);
std::string button_name(Kind kind, int button);
// "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"; "Axis0" to "Axis7".
std::optional<int> axis_from_name(Kind kind, std::string_view name);
// "gamepad" or "joystick" ("guitar" is a joystick).
std::optional<Kind> kind_from_name(std::string_view name);
const char* kind_name(Kind kind);

}  // namespace rt::pad
