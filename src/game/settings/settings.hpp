// The settings subsystem: the three settings files and the settings screen.
#pragma once
#include <array>

#include "game/core/game.hpp"
#include "game/core/song_table.hpp"

namespace game::settings {

constexpr const char* section = "save1";
constexpr const char* suara_file = "setting.ini";
constexpr const char* suara_key = "global.suara";
constexpr const char* getar_file = "vibrate.ini";
constexpr const char* getar_key = "global.vibrate";
constexpr const char* distance_file = "jarak.ini";

// The five camera distances: their global and their key in the distance file.
struct Distance {
    const char* button;
    Global member;
    const char* key;
};
extern const std::array<Distance, 5> distances;

// What setting_read does on creation: the seven settings from their files.
void read_settings(rt::World& w, GameState& s);

void register_settings_files(rt::World& w, Game& g);
void register_settings_screen(rt::World& w, Game& g);

}  // namespace game::settings
