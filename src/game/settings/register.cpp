// Registers the settings subsystem's object kinds: the files' reader and the screen.
#include "game/core/game.hpp"
#include "game/settings/calibration.hpp"
#include "game/settings/settings.hpp"

namespace game {

void register_settings(rt::World& w, Game& g) {
    settings::register_settings_files(w, g);
    settings::register_settings_screen(w, g);
    settings::register_calibration(w, g);
}

}  // namespace game
