// Registers the settings subsystem's object kinds.
#include "game/core/game.hpp"

namespace game {

void register_settings(rt::World& w, Game& g) {
    (void)w;
    (void)g;
}

}  // namespace game
