// setting_read: loads the miss effect, vibration and camera distance from their files.
#include <string>

#include "game/settings/settings.hpp"
#include "runtime/storage/storage.hpp"

namespace game::settings {

const std::array<Distance, 5> distances = {{
    {"cm1", &GameState::ccm1, "global.ccm1"},
    {"cm2", &GameState::ccm2, "global.ccm2"},
    {"cm3", &GameState::ccm3, "global.ccm3"},
    {"cm4", &GameState::ccm4, "global.ccm4"},
    {"cm5", &GameState::ccm5, "global.ccm5"},
}};

namespace {

// Exactly "true" or "false" sets the flag; any other text (a hand-edited "TRUE", "1", "") leaves it.
void take_flag(double& flag, const std::string& text) {
    if (text == "true")
        flag = 1;
    else if (text == "false")
        flag = 0;
}

}  // namespace

void read_settings(rt::World& w, GameState& s) {
    // A missing distance file reads "0" and keeps the distance; a missing miss-effect or vibration
    // file reads "false" and turns its setting off.
    const rt::IniFile jarak = w.storage().open(distance_file);
    for (const Distance& d : distances) take_flag(s.*(d.member), jarak.read_string(section, d.key, "0"));
    take_flag(s.getar, w.storage().open(getar_file).read_string(section, getar_key, "false"));
    take_flag(s.suara, w.storage().open(suara_file).read_string(section, suara_key, "false"));
}

void register_settings_files(rt::World& w, Game& g) {
    GameState& s = g.state;
    w.define({.name = "setting_read",
              .visible = false,
              .on_create = [&s](rt::Frame& f, rt::Instance&) { read_settings(f, s); }});
    // A start straight into a room (--room) loads the settings as the menu would have.
    g.load_saved_state.push_back([&s](rt::World& world) { read_settings(world, s); });
}

}  // namespace game::settings
