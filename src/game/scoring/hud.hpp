// The play HUD's number format, shared with any screen that shows a score the same way.
#pragma once
#include <string>

namespace game::scoring {

constexpr int score_digits = 8;
constexpr int counter_digits = 3;

// The value as a whole number, zeros in front up to `width` digits; a longer number is drawn
// whole, never cut.
std::string zero_padded(double value, int width);

}  // namespace game::scoring
