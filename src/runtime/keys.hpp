// Key codes shared by the keyboard, the touch regions and the input script.
#pragma once
#include <optional>
#include <string_view>

namespace rt::key {
constexpr int backspace = 8;
constexpr int enter = 13;
constexpr int ctrl = 17;
constexpr int escape = 27;
constexpr int space = 32;
constexpr int page_up = 33;
constexpr int page_down = 34;
constexpr int end = 35;
constexpr int home = 36;
constexpr int left = 37;
constexpr int up = 38;
constexpr int right = 39;
constexpr int down = 40;
constexpr int digit(int d) { return 48 + d; }
constexpr int letter(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 65 : c; }
constexpr int A = 65, B = 66, C = 67, D = 68, E = 69, F = 70, G = 71, M = 77, Q = 81, R = 82, S = 83,
              T = 84, W = 87, X = 88, Y = 89, Z = 90;
constexpr int max_code = 256;

// "A".."Z", "0".."9", "Backspace", "Space", "Up", "Down", "Left", "Right", "Ctrl", "Enter", "Escape",
// "PageUp", "PageDown", "Home", "End".
std::optional<int> from_name(std::string_view name);
}  // namespace rt::key
