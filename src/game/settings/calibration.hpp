// The audio delay: how much earlier than the highway the music plays, to make up for a device's
// audio latency; kept in calibration.ini and measured on the calibration screen.
#pragma once

#include "game/core/game.hpp"

namespace rt {
class Storage;
}

namespace game::settings {

constexpr const char* calibration_file = "calibration.ini";
constexpr const char* latency_section = "latency";
constexpr const char* audio_delay_key = "audio_delay_ms";
constexpr double min_audio_delay_ms = -150;
constexpr double max_audio_delay_ms = 300;

// The stored delay, within its range; 0 when missing or not a number.
double read_audio_delay_ms(const rt::Storage& storage);

// The room `calibration`, its kinds, and the button that leads there from the settings screen.
void register_calibration(rt::World& w, Game& g);

}  // namespace game::settings
