// Registers the menus subsystem's object kinds.
#include "game/core/game.hpp"

namespace game {

void register_menus(rt::World& w, Game& g) {
    (void)w;
    (void)g;
}

}  // namespace game
